// The same trades seen through overlapping polls and through pages that shift while they are read
// are stored once, and the stored trades of a day never have a hole. A scripted service in-process
// plays a day that grows between polls and between page requests.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "record/code_poll.h"
#include "record/record_store.h"
#include "record/stored_trades.h"
#include "support/fixture_server.h"

namespace tenlevel::record {
namespace {

constexpr const char* kCode = "600123";
constexpr const char* kDay = "2026-01-05";
constexpr int kTicksShown = 5;  // the real-time reply's newest trades
constexpr int kPageSize = 3;

// One code's day: trades oldest first, each a real-time record.
class ScriptedDay {
 public:
  void Reset() {
    std::lock_guard lock(mutex_);
    trades_.clear();
  }
  void Add(int count) {
    std::lock_guard lock(mutex_);
    AddLocked(count);
  }
  // Trades added before every page request is answered, so records move from page to page.
  void SetPushPerPage(int count) {
    std::lock_guard lock(mutex_);
    pushPerPage_ = count;
  }
  // Requests of this page are answered as by a service whose day has begun again (one empty
  // page); 0: none.
  void SetFailingPage(int page) {
    std::lock_guard lock(mutex_);
    failingPage_ = page;
  }
  std::vector<std::string> Trades() const {
    std::lock_guard lock(mutex_);
    return trades_;
  }

  FixtureReply Answer(const FixtureRequest& request) {
    std::lock_guard lock(mutex_);
    FixtureReply reply;
    const std::string& body = request.body;
    if (body.find("&two=") == 0) {
      reply.body =
          "600123,N,10.00,x,x,x,10.50,11.00,9.00|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10[10.49/100]"
          "a1,a2,a3,a4,a5,a6,a7,a8,a9,a10";
      return reply;
    }
    const size_t page = body.find("&page=");
    if (page == std::string::npos) {
      for (int i = 0; i < kTicksShown && i < static_cast<int>(trades_.size()); ++i) {
        reply.body += (i > 0 ? "," : "") + trades_[trades_.size() - 1 - i];
      }
      return reply;
    }
    const int number = std::atoi(body.c_str() + page + 6);
    if (number == failingPage_) {
      reply.body = "1^^";
      return reply;
    }
    AddLocked(pushPerPage_);
    const int total = static_cast<int>(trades_.size());
    const int pages = std::max(1, (total + kPageSize - 1) / kPageSize);
    const int shown = number >= 1 && number <= pages ? number : 1;
    reply.body = std::to_string(pages) + "^^";
    for (int n = (shown - 1) * kPageSize; n < std::min(total, shown * kPageSize); ++n) {
      reply.body += std::to_string(n + 1) + "|" + trades_[total - 1 - n] + "/";
    }
    return reply;
  }

 private:
  void AddLocked(int count) {
    for (int i = 0; i < count; ++i) {
      const int n = static_cast<int>(trades_.size()) + 1;
      char record[96];
      // A tenth of a second apart, from 09:30:00.100; two trades share each price and volume.
      std::snprintf(record, sizeof record, "%d|09:%02d:%02d.%03d|10.%02d|%d|%d|%d|%d|%d", n,
                    30 + n / 600, n / 10 % 60, n % 10 * 100, n / 2 % 100, n / 2 * 100 + 100,
                    (n / 2 + 1) * 1000, 1000 + n, 2000 + n, n % 2 + 1);
      trades_.push_back(record);
    }
  }

  mutable std::mutex mutex_;
  std::vector<std::string> trades_;
  int pushPerPage_ = 0;
  int failingPage_ = 0;
};

// What happens before one poll.
struct Step {
  int added = 0;        // new trades since the previous poll
  int pushPerPage = 0;  // new trades before each page is answered
  int failingPage = 0;
};

struct IdentityCase {
  const char* name;
  std::vector<Step> steps;
};

class RecordIdentity : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("record_identity_" + std::to_string(::getpid()) + ".sqlite");
    Remove();
    settings_.serviceUrl = server_.BaseUrl();
    settings_.accessKey = "k";
  }
  void TearDown() override { Remove(); }
  void Remove() {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(path_.string() + suffix);
    }
  }

  // One round of one poll, as a recorder runs it.
  void Poll(RecordStore& store) {
    ASSERT_TRUE(store.BeginRound());
    RequestSession session;
    PollCounters counters;
    CodePoll poll;
    ASSERT_TRUE(PollCode(kCode, kDay, settings_, session, store, counters, poll));
    ASSERT_GE(store.Store(poll), 0);
    ASSERT_TRUE(store.CommitRound({"2024-01-02 10:00:00.000", "2024-01-02 10:00:01.000", 1, 0, 0}));
  }

  // The stored trades as real-time records, in time order.
  std::vector<std::string> Stored() const {
    return StoredTradeRecords(path_.string(), kCode, kDay);
  }

  ScriptedDay day_;
  FixtureServer server_{[this](const FixtureRequest& request) { return day_.Answer(request); }};
  std::filesystem::path path_;
  Settings settings_;
};

TEST_F(RecordIdentity, EveryTradeIsStoredOnceAndTheStoredDayHasNoHole) {
  ASSERT_TRUE(server_.Ok());
  const IdentityCase cases[] = {
      {"overlapping polls", {{4}, {0}, {2}, {1}, {0}, {3}}},
      {"a pause longer than the real-time reply", {{10}, {2}, {12}, {1}}},
      {"pages shift while they are read", {{10, 1}, {9, 2}, {1, 1}, {7, 3}}},
      {"a failed fill stores no hole, the next poll mends it", {{10}, {12, 0, 3}, {1}, {0}}},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    day_.Reset();
    Remove();
    std::string error;
    std::unique_ptr<RecordStore> store = RecordStore::Open(path_.string(), {}, error);
    ASSERT_TRUE(store) << error;
    for (const Step& step : c.steps) {
      day_.Add(step.added);
      day_.SetPushPerPage(step.pushPerPage);
      day_.SetFailingPage(step.failingPage);
      Poll(*store);
      // The stored trades are always the day's oldest ones, in time order: no hole, no repeat.
      const std::vector<std::string> day = day_.Trades();
      const std::vector<std::string> stored = Stored();
      ASSERT_LE(stored.size(), day.size());
      EXPECT_EQ(stored, std::vector<std::string>(day.begin(), day.begin() + stored.size()));
    }
    // A last poll with nothing new catches up with the trades pushed during the last fill.
    day_.SetPushPerPage(0);
    day_.SetFailingPage(0);
    Poll(*store);
    Poll(*store);
    EXPECT_EQ(Stored(), day_.Trades());
  }
}

}  // namespace
}  // namespace tenlevel::record
