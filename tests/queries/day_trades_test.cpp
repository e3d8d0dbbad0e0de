// The day's trades from every tick page: reading a page, and the assembly against a loopback
// service whose history grows while it is fetched.

#include "queries/day_trades.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "text/text.h"
#include "runtime/worker_context.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

TEST(DayTradesParse, TimeOfDay) {
  const std::pair<const char*, int32_t> cases[] = {
      {"09:30:01.500", ((9 * 60 + 30) * 60 + 1) * 1000 + 500},
      {"09:25:00", (9 * 60 + 25) * 60 * 1000},
      {"15:00:00.000", 15 * 3600 * 1000},
      {"13:00:00.5", 13 * 3600 * 1000 + 500},
      {"23:59:59.999", 86399999},
      {"", -1},
      {"9:30:01", -1},
      {"09:30", -1},
      {"24:00:00", -1},
      {"09:60:00", -1},
      {"09:30:60", -1},
      {"09-30-01", -1},
      {"09:30:01.", -1},
      {"09:30:01.1234", -1},
      {"09:30:01,500", -1},
      {"09:30:01.5x", -1},
      {"0a:30:01", -1},
  };
  for (const auto& [clock, ms] : cases) EXPECT_EQ(TimeOfDayMs(clock), ms) << clock;
}

TEST(DayTradesParse, PageHeaderAndRecords) {
  struct Case {
    const char* reply;
    bool ok;
    int pageCount;
    std::vector<std::string> ids;  // in reply order
    int skipped;
  };
  const Case cases[] = {
      {"2^^1|7|09:30:01.500|10.23|500|5115|x|y|2/2|6|09:30:00.000|10.24|100|1024|x|y|1/",
       true,
       2,
       {"7|09:30:01.500|10.23|500|5115|x|y|2", "6|09:30:00.000|10.24|100|1024|x|y|1"},
       0},
      // No "/": no record, though the page count stands.
      {"1^^", true, 1, {}, 0},
      {"3^^1|7|09:30:01|10.23|500|5115", true, 3, {}, 0},
      // Fewer than 6 fields is no trade; a record that is not a trade's numbers is skipped.
      {"1^^1|7|09:30:01|10.23|500/2|6|09:30:01|10.2x|500|1/3|5|bad|1|1|1/4|4|09:30:01|1|-5|1/",
       true,
       1,
       {},
       3},
      // The same trade at another place has the same identity.
      {"1^^9|7|09:30:01|10|100|1000/", true, 1, {"7|09:30:01|10|100|1000"}, 0},
      {"", false, 0, {}, 0},
      {"^^1|7|09:30:01|10|100|1000/", false, 0, {}, 0},
      {"0^^", false, 0, {}, 0},
      {"x^^", false, 0, {}, 0},
      {"1234567890^^", false, 0, {}, 0},
      {"错误：密钥无效", false, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    TickPage page;
    ASSERT_EQ(ParseTickPage(c.reply, page), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(page.pageCount, c.pageCount);
    EXPECT_EQ(page.skipped, c.skipped);
    std::vector<std::string> ids;
    for (const auto& record : page.records) ids.emplace_back(record.first);
    EXPECT_EQ(ids, c.ids);
  }
  TickPage page;
  ASSERT_TRUE(ParseTickPage("1^^1|7|09:30:01.500|10.23|500|5115|x|y|2/", page));
  ASSERT_EQ(page.records.size(), 1u);
  const Trade& trade = page.records[0].second;
  EXPECT_EQ(trade.timeMs, TimeOfDayMs("09:30:01.500"));
  EXPECT_DOUBLE_EQ(trade.price, 10.23);
  EXPECT_EQ(trade.shares, 500);
}

constexpr int kPageSize = 5;

// A paged tick service over a history that a test can grow while it is being fetched: pages of
// kPageSize records, newest first, each record "rank|" + the trade's record. Trade n (from 0) is
// at 09:30:00 + n seconds with n + 1 shares, so a missing or doubled trade shows in the sums.
class DayService {
 public:
  // Called before each page request is answered, with the page asked for and the number of the
  // request (from 1); it may change the history or the reply.
  using Hook = std::function<void(int page, int request, FixtureReply& reply)>;

 private:
  // Declared before the server, so that they outlive it: a request still being answered when a
  // test ends reads them until the server has stopped.
  std::mutex mutex_;
  std::vector<std::string> records_;
  int trades_ = 0;
  int day_ = 1;
  int requests_ = 0;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
  Hook hook_;

 public:
  DayService() = default;

  void Grow(int count) {
    std::lock_guard lock(mutex_);
    GrowLocked(count);
  }
  void NewDay(int count) {
    std::lock_guard lock(mutex_);
    ++day_;
    trades_ = 0;
    GrowLocked(count);
  }
  void SetHook(Hook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }
  int Trades() {
    std::lock_guard lock(mutex_);
    return trades_;
  }
  int MaxInFlight() {
    std::lock_guard lock(mutex_);
    return maxInFlight_;
  }
  std::string Body(int request) { return server.Requests().at(request - 1).body; }

  FixtureServer server{[this](const FixtureRequest& request) { return Answer(request); }};
  Settings settings{server.BaseUrl(), "S3cret&Key", "127.0.0.1:1", ""};

 private:
  void GrowLocked(int count) {
    records_.resize(static_cast<size_t>(trades_ + count));
    for (int i = 0; i < count; ++i, ++trades_) {
      const int n = trades_;
      const int seconds = 9 * 3600 + 30 * 60 + n;
      char clock[32];
      std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.000", seconds / 3600, seconds / 60 % 60,
                    seconds % 60);
      records_[n] = std::to_string(day_ * 100000 + n) + "|" + clock + "|10.00|" +
                    std::to_string(n + 1) + "|0|" + std::to_string(2 * n) + "|" +
                    std::to_string(2 * n + 1) + "|2";
    }
  }

  FixtureReply Answer(const FixtureRequest& request) {
    std::unique_lock lock(mutex_);
    const int number = ++requests_;
    maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
    FixtureReply reply;
    const int page = TextToInt(TextBetween(request.body, "&page=", "&"));
    if (Hook hook = hook_) {
      lock.unlock();  // the hook may grow the history
      hook(page, number, reply);
      lock.lock();
    }
    if (reply.status == 200 && reply.body.empty() && reply.fault == FixtureFault::kNone) {
      const int pages = std::max(1, (trades_ + kPageSize - 1) / kPageSize);
      const int shown = page >= 1 && page <= pages ? page : 1;
      reply.body = std::to_string(pages) + "^^";
      for (int rank = (shown - 1) * kPageSize + 1; rank <= std::min(trades_, shown * kPageSize);
           ++rank) {
        reply.body += std::to_string(rank) + "|" + records_[trades_ - rank] + "/";
      }
    }
    --inFlight_;
    return reply;
  }
};

// Every trade 0..count-1 of the first day exactly once, in time order.
void ExpectWholeDay(const DayTrades& day, int count) {
  const std::vector<Trade>& trades = day.Trades();
  ASSERT_EQ(static_cast<int>(trades.size()), count);
  for (int n = 0; n < count; ++n) {
    EXPECT_EQ(trades[n].shares, n + 1) << "trade " << n;
    EXPECT_EQ(trades[n].timeMs, (9 * 3600 + 30 * 60 + n) * 1000) << "trade " << n;
  }
}

// The trades that were there when page 1 was read are all there once; newer ones may be too,
// each once, in order.
void ExpectAtLeast(const DayTrades& day, int before, int after) {
  const std::vector<Trade>& trades = day.Trades();
  ASSERT_GE(static_cast<int>(trades.size()), before);
  ASSERT_LE(static_cast<int>(trades.size()), after);
  for (size_t n = 0; n < trades.size(); ++n) EXPECT_EQ(trades[n].shares, n + 1) << "trade " << n;
}

TEST(DayTradesFetch, PagesThatShiftWhileFetchedLoseNothingAndDoubleNothing) {
  struct Case {
    const char* name;
    int trades;
    // New trades that arrive before page requests 2, 3, ... are answered.
    std::function<int(int request)> arriving;
  };
  const Case cases[] = {
      {"still", 63, [](int) { return 0; }},
      {"one page", 3, [](int) { return 0; }},
      {"empty day", 0, [](int) { return 0; }},
      {"one new trade after page 1", 63, [](int request) { return request == 2 ? 1 : 0; }},
      {"one new trade before every page", 63, [](int) { return 1; }},
      {"the last page fills and one more arrives", 60,
       [](int request) { return request == 2 ? 1 : 0; }},
      {"more than a page arrives at once", 63, [](int request) { return request == 6 ? 12 : 0; }},
      {"two pages arrive at once", 63,
       [](int request) { return request == 6 ? 2 * kPageSize : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DayService service;
    ASSERT_TRUE(service.server.Ok());
    service.Grow(c.trades);
    service.SetHook([&](int, int request, FixtureReply&) {
      if (request >= 2) service.Grow(c.arriving(request));
    });
    std::vector<std::pair<int, int>> progress;
    const DayFetchResult result =
        FetchDayTrades("600123", service.settings, {},
                       [&](int done, int total) { progress.emplace_back(done, total); });
    ASSERT_TRUE(result.ok) << result.failure;
    EXPECT_EQ(result.day.Code(), "600123");
    ExpectAtLeast(result.day, c.trades, service.Trades());
    EXPECT_EQ(result.newTrades, static_cast<int>(result.day.Trades().size()));
    EXPECT_EQ(result.requests, static_cast<int>(service.server.RequestCount()));
    EXPECT_LE(service.MaxInFlight(), kDayPageWorkers);
    EXPECT_LE(service.server.ConnectionCount(), kDayPageWorkers);  // one kept-alive per run
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0, 1));
    EXPECT_EQ(progress.back(), std::make_pair(result.requests, result.requests));
    for (size_t i = 1; i < progress.size(); ++i) {
      EXPECT_GE(progress[i].first, progress[i - 1].first);
      EXPECT_LE(progress[i].first, progress[i].second);
    }
  }
}

// 63 trades are 13 pages: page 1, then runs 2-4, 4-7, 7-10 and 10-13. More than a page of trades
// arrives between the two reads of page 4, so its copies share no trade: the earlier run goes on
// until it meets the later one.
TEST(DayTradesFetch, RunsWhoseSharedPageCopiesDifferAreJoinedPageByPage) {
  DayService service;
  ASSERT_TRUE(service.server.Ok());
  service.Grow(63);
  std::mutex mutex;
  int pageFourReads = 0;
  service.SetHook([&](int page, int, FixtureReply&) {
    std::lock_guard lock(mutex);
    if (page == 4 && ++pageFourReads == 2) service.Grow(2 * kPageSize + 2);
  });
  const DayFetchResult result = FetchDayTrades("600123", service.settings);
  ASSERT_TRUE(result.ok) << result.failure;
  ExpectAtLeast(result.day, 63, service.Trades());
  EXPECT_GT(result.requests, 13 + 3);
}

// A day that adds more than a page for every page read would be chased for ever: it fails.
TEST(DayTradesFetch, ADayThatOutgrowsItsReadingFails) {
  DayService service;
  ASSERT_TRUE(service.server.Ok());
  service.Grow(63);
  service.SetHook([&](int, int request, FixtureReply&) {
    if (request >= 2) service.Grow(kPageSize + 2);
  });
  const DayFetchResult result = FetchDayTrades("600123", service.settings);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.failure.ends_with(": the day grows faster than its pages can be read"))
      << result.failure;
  EXPECT_TRUE(result.day.Trades().empty());
  EXPECT_LE(result.requests, 2 * 13 + 2 * kDayPageWorkers + 8);
}

TEST(DayTradesFetch, StillDayTakesEveryPageOnceAndTheSharedPagesOnceMore) {
  DayService service;
  ASSERT_TRUE(service.server.Ok());
  service.Grow(30 * kPageSize);
  const DayFetchResult result = FetchDayTrades("600123", service.settings);
  ASSERT_TRUE(result.ok) << result.failure;
  ExpectWholeDay(result.day, 30 * kPageSize);
  EXPECT_EQ(result.day.Pages(), 30);
  // Page 1, then pages 2-30 in four runs that meet on three shared pages.
  EXPECT_EQ(result.requests, 30 + kDayPageWorkers - 1);
  std::set<int> pages;
  for (const FixtureRequest& request : service.server.Requests()) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.body.starts_with("&zb=600123&page=")) << request.body;
    EXPECT_TRUE(request.body.ends_with("&key=S3cret%26Key")) << request.body;
    pages.insert(TextToInt(TextBetween(request.body, "&page=", "&")));
  }
  EXPECT_EQ(pages.size(), 30u);
  EXPECT_EQ(*pages.rbegin(), 30);
}

TEST(DayTradesFetch, RepeatFetchTakesOnlyWhatCanHaveChanged) {
  DayService service;
  ASSERT_TRUE(service.server.Ok());
  service.Grow(40);
  DayFetchResult first = FetchDayTrades("600123", service.settings);
  ASSERT_TRUE(first.ok) << first.failure;

  struct Step {
    const char* name;
    int arriving;
    int maxRequests;
  };
  const Step steps[] = {
      {"nothing new", 0, 1},
      {"a few new trades", 3, 1},
      {"two pages and more", 2 * kPageSize + 1, 5},
      {"twenty pages", 20 * kPageSize, 28},
  };
  DayTrades known = first.day;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    service.Grow(step.arriving);
    const size_t before = service.server.RequestCount();
    const DayFetchResult again = FetchDayTrades("600123", service.settings, known);
    ASSERT_TRUE(again.ok) << again.failure;
    EXPECT_EQ(again.newTrades, step.arriving);
    EXPECT_LE(again.requests, step.maxRequests);
    EXPECT_EQ(service.server.RequestCount() - before, static_cast<size_t>(again.requests));
    ExpectWholeDay(again.day, service.Trades());
    known = again.day;
  }

  // Another code is not the same day: fetched whole.
  const DayFetchResult other = FetchDayTrades("000001", service.settings, known);
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(other.day.Code(), "000001");
  EXPECT_EQ(other.newTrades, service.Trades());

  // A new day: the known trades are gone from the service, so they go from the day too.
  service.NewDay(7);
  const DayFetchResult next = FetchDayTrades("600123", service.settings, known);
  ASSERT_TRUE(next.ok) << next.failure;
  ExpectWholeDay(next.day, 7);
}

TEST(DayTradesFetch, AFailingPageFailsTheWholeFetch) {
  struct Case {
    const char* name;
    std::function<void(FixtureReply&)> fault;
    const char* failure;
  };
  const Case cases[] = {
      {"status", [](FixtureReply& r) { r.status = 503; }, "page 7: HTTP 503"},
      {"status with the service's words",
       [](FixtureReply& r) {
         r.status = 403;
         r.body = "错误：密钥无效";
       },
       "page 7: HTTP 403: 错误：密钥无效"},
      {"not a page", [](FixtureReply& r) { r.body = "错误：代码无效"; },
       "page 7: not a tick page: 错误：代码无效"},
      {"empty",
       [](FixtureReply& r) {
         r.body = "x";
         r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
       },
       "page 7: empty reply"},
      {"fewer pages than asked", [](FixtureReply& r) { r.body = "3^^"; },
       "page 7: the service now has 3 pages"},
      {"cut off",
       [](FixtureReply& r) {
         r.body = std::string(400, 'x');
         r.fault = FixtureFault::kTruncate;
       },
       "page 7: connection closed mid-reply"},
      // The key is in the body: a redirect is never followed, wherever it points.
      {"redirect",
       [](FixtureReply& r) {
         r.status = 307;
         r.headerLines = {"Location: /elsewhere"};
       },
       "page 7: HTTP 307"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DayService service;
    ASSERT_TRUE(service.server.Ok());
    service.Grow(20 * kPageSize);
    DayTrades known;
    service.SetHook([&](int page, int, FixtureReply& reply) {
      if (page == 7) c.fault(reply);
    });
    const DayFetchResult result = FetchDayTrades("600123", service.settings, known);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.failedPage, 7);
    EXPECT_TRUE(result.day.Trades().empty());  // never part of the day as the whole
    EXPECT_EQ(result.failure.find("S3cret"), std::string::npos);
    for (const FixtureRequest& request : service.server.Requests()) {
      EXPECT_EQ(request.target, "/");
    }
  }
}

TEST(DayTradesFetch, AFailedRepeatKeepsTheKnownDay) {
  DayService service;
  ASSERT_TRUE(service.server.Ok());
  service.Grow(12);
  const DayFetchResult first = FetchDayTrades("600123", service.settings);
  ASSERT_TRUE(first.ok);
  service.Grow(3);
  service.SetHook([](int, int, FixtureReply& reply) { reply.status = 500; });
  const DayFetchResult again = FetchDayTrades("600123", service.settings, first.day);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.failure, "page 1: HTTP 500");
  ExpectWholeDay(again.day, 12);
}

TEST(DayTradesFetch, StopMidFetchEndsAsCancelled) {
  // The service's threads call the hook, which uses the stop source: the source must outlive
  // the service.
  std::stop_source stop;
  DayService service;
  ASSERT_TRUE(service.server.Ok());
  service.Grow(40 * kPageSize);
  // From page 9 on, the service asks the fetching worker to stop and then never answers: only
  // the stop can end those requests.
  service.SetHook([&](int page, int, FixtureReply& reply) {
    if (page < 9) return;
    stop.request_stop();
    reply.fault = FixtureFault::kSilence;
  });
  DayFetchResult result;
  {
    WorkerScope scope(stop.get_token());
    result = FetchDayTrades("600123", service.settings);
  }
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failure, "cancelled");
  EXPECT_EQ(result.failedPage, 0);
  EXPECT_EQ(result.outcome.failure, WebFailure::kCancelled);
  EXPECT_TRUE(result.day.Trades().empty());
  EXPECT_LT(service.server.RequestCount(), 40u);
}

}  // namespace
}  // namespace tenlevel
