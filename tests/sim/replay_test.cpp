// The replay of a recorded day: which book and trades a moment shows, the five replies and the
// quote line against the live builders, unknown codes and moments, the speed of the clock, and
// files that are no recording.

#include "sim/replay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "sim/replies.h"
#include "support/recording_file.h"

namespace tenlevel {
namespace {

constexpr const char* kReplayKey = "testKey0123456789";
constexpr const char* kDay = "2024-01-02";  // TradingDate(0), so the live quote line agrees
constexpr const char* kCode = "600123";
constexpr int32_t kTenOClockMs = 10 * 3600 * 1000;
constexpr int32_t kTradingAtTenMs = 30 * 60 * 1000;  // 10:00 as trading time (see market.h)
constexpr int kTrades = 130;                         // one a second from 10:00:00

// The book every test records: levels one fen apart, as the live market keeps them.
StockState BookStock(int32_t lastFen) {
  StockState s;
  s.code = kCode;
  s.name = "名称";
  s.prevClose = 1000;
  s.limitUp = 1100;
  s.limitDown = 900;
  s.open = 1003;
  s.high = 1004;
  s.low = 1001;
  s.last = lastFen;
  s.lastLots = 5;
  s.bestBid = 1002;
  s.bestAsk = 1003;
  for (int i = 0; i < kBookLevels; ++i) {
    s.bids[i].totalLots = 10 + i;
    s.bids[i].orders = {10 + i};
    s.asks[i].totalLots = 20 + i;
    s.asks[i].orders = {20 + i};
  }
  return s;
}

// Trade n: at 10:00:00 + n seconds; every tenth one a big order.
Tick TradeTick(int n) {
  Tick tick;
  tick.id = 500000 + n;
  tick.timeMs = kTradingAtTenMs + n * 1000;
  tick.price = 1000 + n % 7;
  tick.lots = n % 10 == 3 ? 700 : 5;
  tick.amountMilli = int64_t{tick.price} * tick.lots * 1000;
  tick.buyOrderNo = 1000 + 2 * n;
  tick.sellOrderNo = 1001 + 2 * n;
  tick.buy = n % 2 == 0;
  return tick;
}

// The trade's record in the live tick reply's format.
std::string TradeRecord(int n) {
  StockState one;
  one.ticks.push_back(TradeTick(n));
  return TicksReply(one);
}

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_.AddBook(kCode, "2024-01-02 10:00:00.000", TenLevelsReply(BookStock(1001)));
    file_.AddBook(kCode, "2024-01-02 10:00:04.000", TenLevelsReply(BookStock(1002)));
    file_.AddBook(kCode, "2024-01-01 14:00:00.000", "the day before");
    for (int n = 0; n < kTrades; ++n) file_.AddTrade(kCode, kDay, TradeRecord(n));
  }

  // A replay started at `startMs` whose clock reads `elapsed_`.
  std::unique_ptr<ReplayResponder> Replay(int32_t startMs, double speed = 1) {
    std::string error;
    std::unique_ptr<Recording> recording = Recording::Open(file_.Path(), "", error);
    EXPECT_TRUE(recording) << error;
    if (!recording) return nullptr;
    ReplayOptions options;
    options.startMs = startMs;
    options.speed = speed;
    options.clock = [this] { return elapsed_.load(); };
    return std::make_unique<ReplayResponder>(std::move(recording), std::move(options));
  }

  static SimReply Ask(ReplayResponder& replay, const std::string& query) {
    return replay.AnswerData(kReplayKey, query + "&key=" + kReplayKey);
  }

  RecordingFile file_;
  std::atomic<int64_t> elapsed_{0};
};

// The trades of the fixture up to trade `last`, added to the book as the live market holds them.
StockState ExpectedStock(int32_t lastBookFen, int last, int32_t nowMs) {
  StockState s = BookStock(lastBookFen);
  for (int n = 0; n <= last; ++n) {
    const Tick tick = TradeTick(n);
    s.ticks.push_back(tick);
    s.volumeShares += int64_t{tick.lots} * 100;
    s.amountMilli += tick.amountMilli;
    s.last = tick.price;
    s.lastLots = tick.lots;
    s.high = std::max(s.high, tick.price);
    s.low = std::min(s.low, tick.price);
  }
  s.nowMs = nowMs;
  return s;
}

TEST_F(ReplayTest, AMomentShowsTheLatestBookAndTheTradesUpToIt) {
  std::unique_ptr<ReplayResponder> replay = Replay(kTenOClockMs - 1000);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->recording().Day(), kDay);
  EXPECT_EQ(replay->recording().FirstMomentMs(), kTenOClockMs);
  struct Case {
    int64_t elapsedMs;
    int32_t bookLastFen;  // which book; 0: none yet
    int trades;
  };
  const Case cases[] = {
      {999, 0, 0},      // 09:59:59.999: no book yet, no trade yet
      {1000, 1001, 1},  // 10:00:00.000: the first book and the trade of that millisecond
      {1999, 1001, 1},  // 10:00:00.999
      {2000, 1001, 2},  // 10:00:01.000
      {4999, 1001, 4},  // 10:00:03.999: the second book has not arrived
      {5000, 1002, 5},  // 10:00:04.000: it has
      {3600000, 1002, kTrades},
  };
  for (const Case& c : cases) {
    elapsed_ = c.elapsedMs;
    const SimReply ten = Ask(*replay, "&two=600123");
    const SimReply ticks = Ask(*replay, "&zb=600123");
    // The ticks are served from the opening auction on, the book from its arrival.
    EXPECT_EQ(ten.status, c.bookLastFen != 0 ? 200 : 404) << c.elapsedMs;
    EXPECT_EQ(ticks.status, 200) << c.elapsedMs;
    if (c.trades == 0) {
      EXPECT_EQ(ticks.body, TicksReply(StockState{})) << c.elapsedMs;
      continue;
    }
    EXPECT_EQ(ten.body, TenLevelsReply(BookStock(c.bookLastFen))) << c.elapsedMs;
    const int shown = std::min(c.trades, kTicksPerReply);
    EXPECT_EQ(std::count(ticks.body.begin(), ticks.body.end(), ',') + 1, shown) << c.elapsedMs;
    EXPECT_TRUE(ticks.body.starts_with(TradeRecord(c.trades - 1))) << c.elapsedMs;
  }
}

TEST_F(ReplayTest, RepliesAreTheLiveBuildersOnTheRecordedState) {
  constexpr int32_t kMomentMs = kTenOClockMs + 120 * 1000;  // 10:02:00: trades 0 to 120
  std::unique_ptr<ReplayResponder> replay = Replay(kMomentMs, 0);
  ASSERT_TRUE(replay);
  elapsed_ = 60000;  // speed 0 holds the moment
  const StockState expected = ExpectedStock(1002, 120, kTradingAtTenMs + 120 * 1000);
  struct Case {
    const char* query;
    std::string body;
  };
  const Case cases[] = {
      {"&two=600123", TenLevelsReply(BookStock(1002))},
      {"&wt=600123", OrderQueueReply(expected)},
      {"&da=600123", BigOrdersReply(expected)},
      {"&zb=600123", TicksReply(expected)},
      {"&zb=600123&page=3", TickPageReply(expected, "3")},
      {"&zb=600123&page=x", TickPageReply(expected, "1")},
  };
  for (const Case& c : cases) {
    const SimReply reply = Ask(*replay, c.query);
    EXPECT_EQ(reply.status, 200) << c.query;
    EXPECT_EQ(reply.body, c.body) << c.query;
  }
  EXPECT_EQ(replay->AnswerQuotes("sh600123,sz600123"),
            QuoteLineOf(expected) + EmptyQuoteLine("sz600123"));
}

TEST_F(ReplayTest, WhatTheRecordingDoesNotHoldGetsTheUsualErrors) {
  std::unique_ptr<ReplayResponder> replay = Replay(kTenOClockMs);
  ASSERT_TRUE(replay);
  struct Case {
    std::string body;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {"&two=600999&key=" + std::string(kReplayKey), 404, "错误：代码无效"},
      {"&zb=600999&page=1&key=" + std::string(kReplayKey), 404, "错误：代码无效"},
      {"&da=600'--&key=" + std::string(kReplayKey), 404, "错误：代码无效"},
      {"&wt=600123&key=wrong", 403, "错误：密钥无效"},
      {"&two=600123&zb=600123&key=" + std::string(kReplayKey), 400, "错误：查询无效"},
  };
  for (const Case& c : cases) {
    const SimReply reply = replay->AnswerData(kReplayKey, c.body);
    EXPECT_EQ(reply.status, c.status) << c.body;
    EXPECT_EQ(reply.body, c.text) << c.body;
  }
  EXPECT_EQ(replay->AnswerQuotes("sh600999"), EmptyQuoteLine("sh600999"));

  // A stored body that is not a book (a failure text, a cut-off book) is no book of the code.
  const std::string book = TenLevelsReply(BookStock(1001));
  for (const std::string& body : {std::string("错误：代码无效"), book.substr(0, book.size() - 9),
                                  book.substr(0, book.find('[')), std::string()}) {
    RecordingFile file;
    file.AddBook(kCode, "2024-01-02 10:00:00.000", book);
    file.AddBook("000001", "2024-01-02 10:00:00.000", body);
    std::string error;
    std::unique_ptr<Recording> recording = Recording::Open(file.Path(), "", error);
    ASSERT_TRUE(recording) << error;
    ReplayResponder bad(std::move(recording), {});
    const SimReply reply = bad.AnswerData(kReplayKey, "&two=000001&key=" + std::string(kReplayKey));
    EXPECT_EQ(reply.status, 404) << body;
    EXPECT_EQ(bad.AnswerQuotes("sz000001"), EmptyQuoteLine("sz000001")) << body;
  }

  // Before the day's first book, the code is not known yet.
  std::unique_ptr<ReplayResponder> early = Replay(9 * 3600 * 1000);
  ASSERT_TRUE(early);
  for (const char* query : {"&two=600123", "&wt=600123", "&da=600123", "&zb=600123"}) {
    const SimReply reply = Ask(*early, query);
    EXPECT_EQ(reply.status, 404) << query;
    EXPECT_EQ(reply.body, "错误：代码无效") << query;
  }
  EXPECT_EQ(early->AnswerQuotes("sh600123"), EmptyQuoteLine("sh600123"));
}

// The day's trades from the opening auction on, before the code's first book: the trade queries
// and the quote line (without levels) are served, the ten levels and the order queue are not, and a
// replay starts at the first trade by default.
TEST(ReplayBeforeTheFirstBookTest, TradesAreServedAndTheBookIsNot) {
  RecordingFile file;
  file.AddBook(kCode, "2024-01-02 10:01:00.000", TenLevelsReply(BookStock(1002)));
  for (int n = 0; n < kTrades; ++n) file.AddTrade(kCode, kDay, TradeRecord(n));
  int64_t elapsed = 0;
  std::string error;
  std::unique_ptr<Recording> recording = Recording::Open(file.Path(), "", error);
  ASSERT_TRUE(recording) << error;
  EXPECT_EQ(recording->FirstMomentMs(), kTenOClockMs);  // the first trade, not the first book
  EXPECT_EQ(recording->FirstBookMomentMs(), kTenOClockMs + 60 * 1000);
  ReplayResponder replay(std::move(recording), ReplayOptions{{}, 1, [&] { return elapsed; }});
  EXPECT_EQ(replay.MomentMs(), kTenOClockMs);
  const auto ask = [](ReplayResponder& responder, const std::string& query) {
    return responder.AnswerData(kReplayKey, query + "&key=" + kReplayKey);
  };

  // 10:00:30: trades 0 to 30 on the day's figures of the later book, with no levels.
  elapsed = 30 * 1000;
  StockState expected;
  expected.code = kCode;
  expected.name = "名称";
  expected.prevClose = 1000;
  expected.limitUp = 1100;
  expected.limitDown = 900;
  for (int n = 0; n <= 30; ++n) {
    const Tick tick = TradeTick(n);
    expected.ticks.push_back(tick);
    expected.volumeShares += int64_t{tick.lots} * 100;
    expected.amountMilli += tick.amountMilli;
    if (n == 0) expected.open = expected.high = expected.low = tick.price;
    expected.last = tick.price;
    expected.lastLots = tick.lots;
    expected.high = std::max(expected.high, tick.price);
    expected.low = std::min(expected.low, tick.price);
  }
  expected.nowMs = kTradingAtTenMs + 30 * 1000;
  struct Case {
    const char* query;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"&two=600123", 404, "错误：代码无效"},
      {"&wt=600123", 404, "错误：代码无效"},
      {"&zb=600123", 200, TicksReply(expected)},
      {"&zb=600123&page=1", 200, TickPageReply(expected, "1")},
      {"&da=600123", 200, BigOrdersReply(expected)},
  };
  for (const Case& c : cases) {
    const SimReply reply = ask(replay, c.query);
    EXPECT_EQ(reply.status, c.status) << c.query;
    EXPECT_EQ(reply.body, c.body) << c.query;
  }
  EXPECT_EQ(replay.AnswerQuotes("sh600123"), QuoteLineOf(expected));

  // Once the book has arrived it is served as recorded.
  elapsed = 60 * 1000;
  EXPECT_EQ(ask(replay, "&two=600123").body, TenLevelsReply(BookStock(1002)));

  // Before the opening auction a code without a book is unknown to every query.
  ReplayResponder early(Recording::Open(file.Path(), "", error),
                        ReplayOptions{kOpeningAuctionClockMs - 1, 0, [] { return int64_t{0}; }});
  for (const char* query : {"&two=600123", "&zb=600123", "&da=600123"}) {
    EXPECT_EQ(ask(early, query).status, 404) << query;
  }
  EXPECT_EQ(early.AnswerQuotes("sh600123"), EmptyQuoteLine("sh600123"));
}

// Trades whose fields the simulator's tick record cannot carry exactly are left out, not bent.
TEST_F(ReplayTest, TradesTheTickFormatCannotCarryAreLeftOut) {
  for (const char* record : {"9|11:45:00.000|10.00|100|1000|1|2|2",   // the lunch break
                             "9|10:00:00.500|10.005|100|1000|1|2|2",  // three decimals
                             "9|10:00:00.500|10.00|150|1000|1|2|2",   // not whole lots
                             "9|10:00:00.500|10.00|100|1000|1|2|B",   // no direction
                             "x9|10:00:00.500|10.00|100|1000|1|2|2",  // not a number
                             "9|10:00:00.5|10.00|100|1000|1|2|2"}) {  // a short time
    file_.AddTrade("600123", kDay, record);
  }
  std::unique_ptr<ReplayResponder> replay = Replay(14 * 3600 * 1000, 0);
  ASSERT_TRUE(replay);
  const StockState expected = ExpectedStock(1002, kTrades - 1, 14 * 3600 * 1000);
  for (const char* page : {"1", "3"}) {  // the newest trades, and the oldest
    EXPECT_EQ(Ask(*replay, std::string("&zb=600123&page=") + page).body,
              TickPageReply(expected, page))
        << page;
  }
}

TEST_F(ReplayTest, SpeedMovesTheMomentFaster) {
  elapsed_ = 500;
  for (const auto& [speed, momentMs, trades] :
       {std::tuple{1.0, kTenOClockMs + 500, 1}, std::tuple{10.0, kTenOClockMs + 5000, 6},
        std::tuple{0.0, kTenOClockMs, 1}}) {
    std::unique_ptr<ReplayResponder> replay = Replay(kTenOClockMs, speed);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->MomentMs(), momentMs) << speed;
    const SimReply ticks = Ask(*replay, "&zb=600123");
    EXPECT_TRUE(ticks.body.starts_with(TradeRecord(trades - 1))) << speed;
  }
  // The moment never runs past the end of the day.
  std::unique_ptr<ReplayResponder> replay = Replay(23 * 3600 * 1000, kMaxReplaySpeed);
  elapsed_ = 24 * 3600 * 1000;
  EXPECT_EQ(replay->MomentMs(), 24 * 3600 * 1000 - 1);
}

// The recorder's clock read 06:00 when the market's read 10:00: the books are placed on the
// market's clock by the smallest gap between the arrival of a tick reply (or of a first tick page)
// and its newest trade.
TEST(ReplayClockTest, BooksArePlacedOnTheMarketsClock) {
  RecordingFile file;
  file.AddBook(kCode, "2024-01-02 06:00:01.000", TenLevelsReply(BookStock(1001)));
  file.AddReply(kCode, "ticks", "2024-01-02 06:00:01.000", TradeRecord(0) + "," + TradeRecord(0));
  file.AddReply(kCode, "ticks", "2024-01-02 06:00:04.000", TradeRecord(2));
  file.AddReply(kCode, "ticks", "2024-01-02 06:00:05.000", "错误：代码无效");
  file.AddReply(kCode, "page", "2024-01-02 06:00:02.300", "1^^1|" + TradeRecord(2) + "/", 1);
  // A later page starts with an older trade: it tells nothing of the clock.
  file.AddReply(kCode, "page", "2024-01-02 06:00:02.300", "2^^51|" + TradeRecord(0) + "/", 2);
  for (int n = 0; n < 3; ++n) file.AddTrade(kCode, kDay, TradeRecord(n));
  std::string error;
  std::unique_ptr<Recording> recording = Recording::Open(file.Path(), "", error);
  ASSERT_TRUE(recording) << error;
  // Trade 2 at 10:00:02.000 arrived on page 1 at 06:00:02.300.
  EXPECT_EQ(recording->ClockOffsetMs(), -(4 * 3600 * 1000 - 300));
  // The book arrived at 06:00:01.000.
  EXPECT_EQ(recording->FirstBookMomentMs(), kTenOClockMs + 700);
  int64_t elapsed = 0;
  ReplayResponder replay(std::move(recording),
                         ReplayOptions{kTenOClockMs + 699, 1, [&] { return elapsed; }});
  const std::string ask = "&two=600123&key=" + std::string(kReplayKey);
  EXPECT_EQ(replay.AnswerData(kReplayKey, ask).status, 404);
  elapsed = 1;
  const SimReply ten = replay.AnswerData(kReplayKey, ask);
  EXPECT_EQ(ten.status, 200);
  EXPECT_EQ(ten.body, TenLevelsReply(BookStock(1001)));
}

TEST(RecordingOpenTest, FilesThatAreNoRecordingFailWithTheCause) {
  RecordingFile file;  // a recording without a book
  const std::string dir = file.Dir();
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return dir + "/" + name;
  };
  // A real recording with its pages cut off after the first one.
  RecordingFile full;
  for (int n = 0; n < 2000; ++n)
    full.AddBook(kCode, "2024-01-02 10:00:00.000", std::string(500, 'x'));
  full.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  std::string firstPage(4096, '\0');
  std::ifstream(full.Path(), std::ios::binary).read(firstPage.data(), 4096);

  struct Case {
    std::string path;
    std::string day;
    std::string error;
  };
  const Case cases[] = {
      {dir + "/missing.sqlite", "", "cannot open " + dir + "/missing.sqlite"},
      {write("text.sqlite", std::string(5000, 'x')), "", "is not a tenlevel recording"},
      {write("empty.sqlite", ""), "", "no recording there"},
      {write("cut.sqlite", firstPage), "", "is not a tenlevel recording"},
      {dir, "", "cannot open"},
      {file.Path(), "", "the recording holds no book"},
      {full.Path(), "2024-01-03", "no book recorded on 2024-01-03"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Recording::Open(c.path, c.day, error)) << c.path;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // A database of some other program.
  sqlite3* other = nullptr;
  const std::string otherPath = dir + "/other.sqlite";
  ASSERT_EQ(sqlite3_open(otherPath.c_str(), &other), SQLITE_OK);
  sqlite3_exec(other, "CREATE TABLE trades(x)", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  std::string error;
  EXPECT_FALSE(Recording::Open(otherPath, "", error));
  EXPECT_NE(error.find("is not a tenlevel recording (another application's tables)"),
            std::string::npos)
      << error;
  // Nothing was created where the missing file was named.
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing.sqlite"));
}

// A recording's day and --day are days of the calendar: each month has its own length.
TEST(RecordingDayTest, OnlyDaysOfTheCalendarAreDays) {
  struct Case {
    const char* text;
    bool day;
  };
  const Case cases[] = {
      {"2024-02-29", true},   // a leap year
      {"2023-02-29", false},  // not one
      {"2024-02-31", false}, {"2024-04-31", false}, {"2024-13-01", false},
      {"2024-12-31", true},  {"2024-00-10", false}, {"2024-01-00", false},
      {"2024-1-01", false},  {"2024/01/02", false}, {"2024-01-02 ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDayText(c.text), c.day) << c.text;
}

}  // namespace
}  // namespace tenlevel
