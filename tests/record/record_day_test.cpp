// The day a recording stores its trades under is the market's: the date of the code's quote line,
// whatever the machine's zone. A new date starts a new day without storing the previous day's
// trades again, and a market that began its day again is never merged into the stored day. A
// scripted service in-process plays the market and its quote endpoint.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "record/book_text.h"
#include "record/recorder.h"
#include "support/fixture_server.h"

namespace tenlevel::record {
namespace {

constexpr int kShown = 5;  // the real-time reply's newest trades
constexpr int kPerPage = 3;

// One code's market: its trades of the day, oldest first, and its quote line's date.
class ScriptedMarket {
 public:
  // Begins the day again with `count` trades; `orders` makes its order numbers its own, as a
  // market of another day or another run numbers its orders.
  void Open(int count, int orders) {
    std::lock_guard lock(mutex_);
    trades_.clear();
    orders_ = orders;
    for (int n = 1; n <= count; ++n) {
      char record[96];
      std::snprintf(record, sizeof record, "%d|09:30:%02d.000|10.%02d|%d|%d|%d|%d|%d", n, n % 60,
                    n % 100, n * 100, n * 1000, orders_ + n, orders_ + 5000 + n, n % 2 + 1);
      trades_.push_back(record);
    }
  }
  void SetDate(std::string date) {
    std::lock_guard lock(mutex_);
    date_ = std::move(date);
  }

  FixtureReply Answer(const FixtureRequest& request) {
    std::lock_guard lock(mutex_);
    if (request.target.find("list=") != std::string::npos) {
      std::string line = "var hq_str_sh600123=\"N";
      for (int i = 0; i < 29; ++i) line += ",10.00";
      return Ok(line + "," + date_ + ",09:31:00,00\";\n");
    }
    const std::string& body = request.body;
    if (body.find("&two=") == 0) {
      return Ok(BookText("600123"));
    }
    const int total = static_cast<int>(trades_.size());
    const size_t page = body.find("&page=");
    std::string text;
    if (page == std::string::npos) {
      for (int i = 0; i < kShown && i < total; ++i) {
        text += (i > 0 ? "," : "") + trades_[total - 1 - i];
      }
      return Ok(text);
    }
    const int pages = std::max(1, (total + kPerPage - 1) / kPerPage);
    const int number = std::clamp(std::atoi(body.c_str() + page + 6), 1, pages);
    text = std::to_string(pages) + "^^";
    for (int n = (number - 1) * kPerPage; n < std::min(total, number * kPerPage); ++n) {
      text += std::to_string(n + 1) + "|" + trades_[total - 1 - n] + "/";
    }
    return Ok(text);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> trades_;
  int orders_ = 0;
  std::string date_;
};

class RecordDay : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("record_day_" + std::to_string(getpid()) + ".sqlite");
    Remove();
    // A machine far from China: its date is not the market's for most of the day.
    const char* zone = std::getenv("TZ");
    savedZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
  }
  void TearDown() override {
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    Remove();
  }
  void Remove() {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(path_.string() + suffix);
    }
  }

  RecorderOptions Options() const {
    RecorderOptions options;
    options.codes = {"600123"};
    options.dbPath = path_.string();
    options.interval = std::chrono::milliseconds(100);
    options.settings.serviceUrl = server_.BaseUrl();
    options.settings.quoteUrl = server_.BaseUrl();
    options.settings.accessKey = "k";
    return options;
  }

  // Waits (10 s at most) until `done` holds or the recorder has ended.
  template <typename Done>
  static void WaitFor(const Recorder& recorder, Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && !recorder.Ended() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Opens the market's day 2026-01-05 with ten trades, starts `recorder` on it and waits until it
  // holds them.
  void RecordTheFirstTenTrades(Recorder& recorder) {
    market_.SetDate("2026-01-05");
    market_.Open(10, 0);
    std::string error;
    ASSERT_TRUE(recorder.Start(error)) << error;
    WaitFor(recorder, [&] { return recorder.Stats().trades == 10; });
  }

  // "DAY:COUNT" for every stored day, in order.
  std::vector<std::string> Days() const {
    return Texts("SELECT day || ':' || COUNT(*) FROM trades GROUP BY day ORDER BY day");
  }
  std::vector<std::string> Texts(const char* sql) const {
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &query, nullptr);
    std::vector<std::string> rows;
    while (sqlite3_step(query) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(query, 0);
      rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
  }

  ScriptedMarket market_;
  FixtureServer server_{[this](const FixtureRequest& request) { return market_.Answer(request); }};
  std::filesystem::path path_;
  std::optional<std::string> savedZone_;
};

TEST_F(RecordDay, TradesAreStoredOnceUnderTheQuoteLinesDateAndANewDateStartsANewDay) {
  ASSERT_TRUE(server_.Ok());
  Recorder recorder(Options());
  RecordTheFirstTenTrades(recorder);
  if (HasFatalFailure()) return;
  // Past the market's midnight the quote line names the new day while the service still serves
  // the previous day's trades: none of them is stored again.
  market_.SetDate("2026-01-06");
  const long long rounds = recorder.Stats().rounds;
  WaitFor(recorder, [&] { return recorder.Stats().rounds >= rounds + 3; });
  EXPECT_EQ(Days(), std::vector<std::string>{"20260105:10"});
  // The new day's first trades go under it.
  market_.Open(4, 100);
  WaitFor(recorder, [&] { return recorder.Stats().trades == 14; });
  recorder.Stop();
  recorder.Wait();
  EXPECT_EQ(recorder.Error(), "");
  EXPECT_EQ(Days(), (std::vector<std::string>{"20260105:10", "20260106:4"}));
  // Every book has the quote line's time (09:31:00, in ms) beside it.
  EXPECT_EQ(Texts("SELECT DISTINCT quote_time FROM books"), std::vector<std::string>{"34260000"});
}

TEST_F(RecordDay, AMarketThatBeganItsDayAgainEndsTheRecordingWithoutMergingIt) {
  ASSERT_TRUE(server_.Ok());
  struct Case {
    const char* name;
    int tradesAfter;  // the restarted market's trades when the recorder next polls
  };
  const Case cases[] = {
      {"fewer trades: numbered below the stored ones", 3},
      {"more trades: another opening trade", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remove();
    Recorder recorder(Options());
    RecordTheFirstTenTrades(recorder);
    if (HasFatalFailure()) return;
    market_.Open(c.tradesAfter, 100);
    WaitFor(recorder, [] { return false; });
    ASSERT_TRUE(recorder.Ended());
    EXPECT_NE(recorder.Error().find("600123: the market began 2026-01-05 again"), std::string::npos)
        << recorder.Error();
    recorder.Wait();
    EXPECT_EQ(Days(), std::vector<std::string>{"20260105:10"});
  }
}

TEST_F(RecordDay, TheRecordCommandStopsOnARestartedMarketWithExitOne) {
  ASSERT_TRUE(server_.Ok());
  market_.SetDate("2026-01-05");
  market_.Open(10, 0);
  const std::string codes = path_.string() + ".codes";
  std::ofstream(codes) << "600123\n";
  // Once the day is stored, the market starts again with another run's trades.
  std::thread restart([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Days() != std::vector<std::string>{"20260105:10"} &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    market_.Open(3, 100);
  });
  const RecorderOptions options = Options();
  std::ostringstream out, err;
  const int code = RunCli(
      {"record", "--codes", codes, "--db", path_.string(), "--interval", "1", "--seconds", "20"},
      options.settings, {}, out, err);
  restart.join();
  std::filesystem::remove(codes);
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.str().find("record: 600123: the market began 2026-01-05 again"), std::string::npos)
      << err.str();
  EXPECT_NE(out.str().find("recorded 1 codes, 10 trades stored"), std::string::npos) << out.str();
  EXPECT_EQ(Days(), std::vector<std::string>{"20260105:10"});
}

}  // namespace
}  // namespace tenlevel::record
