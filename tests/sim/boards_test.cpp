// The whole market: one code per board through the ten-level reply and the quote line (limits,
// decimals, states), the stocks made on demand (the same whatever was asked before, bounded), the
// indexes and the clock started before the open.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "quote/quote_table.h"
#include "replies/ten_level_book.h"
#include "replies/tick_replies.h"
#include "sim/market.h"
#include "sim/replies.h"
#include "sim/service.h"
#include "sim/universe.h"

namespace tenlevel {
namespace {

// Passed both as the market's key and as the key in each query string, so every request carries a
// matching key.
constexpr const char* kBoardsKey = "BoardsTestKey0001";

// A price text with exactly `decimals` decimals, in its ticks; -1 for any other text.
int64_t PriceTicks(std::string_view text, int decimals) {
  // For example, "12.34" with 2 decimals has its point at 2 and two digits after it, giving 1234
  // ticks; ".5", "12.3" with 2 decimals, and any sign or other non-digit all give -1.
  const size_t point = text.find('.');
  if (point == text.npos || point == 0 ||
      text.size() - point - 1 != static_cast<size_t>(decimals)) {
    return -1;
  }
  int64_t ticks = 0;
  for (char c : text) {
    if (c == '.') continue;
    if (c < '0' || c > '9') return -1;
    ticks = ticks * 10 + (c - '0');
  }
  return ticks;
}

enum class Expect { kTrading, kSuspended, kLimitUp, kDelisted, kUnknown };

struct BoardCase {
  const char* code;
  const char* symbol;
  int limitBasisPoints;
  int decimals;
  Expect expect;
};

// Each row gives the code, its quote-list symbol, the daily limit in basis points (1000 for 10%),
// the decimals of its prices, and the state the market must show.
const BoardCase kBoards[] = {
    {"600123", "sh600123", 1000, 2, Expect::kTrading},  // Shanghai main, built in
    {"605123", "sh605123", 1000, 2, Expect::kTrading},  // Shanghai main, made on demand
    {"001234", "sz001234", 1000, 2, Expect::kTrading},  // Shenzhen main
    {"688981", "sh688981", 2000, 2, Expect::kTrading},  // STAR
    {"300750", "sz300750", 2000, 2, Expect::kTrading},  // ChiNext
    {"920371", "bj920371", 3000, 2, Expect::kTrading},  // Beijing
    {"430047", "bj430047", 3000, 2, Expect::kTrading},  // Beijing, an old range
    {"510300", "sh510300", 1000, 3, Expect::kTrading},  // Shanghai ETF
    {"159915", "sz159915", 1000, 3, Expect::kTrading},  // Shenzhen fund
    {"900901", "sh900901", 1000, 3, Expect::kTrading},  // Shanghai B share
    {"200002", "sz200002", 1000, 2, Expect::kTrading},  // Shenzhen B share
    {"601999", "sh601999", 1000, 2, Expect::kSuspended},
    {"603999", "sh603999", 1000, 2, Expect::kLimitUp},
    {"600899", "sh600899", 1000, 2, Expect::kDelisted},
    {"999999", "sh999999", 0, 2, Expect::kUnknown},
    {"399001", "sz399001", 0, 2, Expect::kUnknown},  // an index has no book
};

// The query string is "&<query>=<code>&key=<key>"; the reply's status goes back through status and
// its body is returned.
std::string AskBoard(Market& market, const std::string& query, const std::string& code,
                     int& status) {
  const SimReply reply =
      AnswerDataRequest(market, kBoardsKey, "&" + query + "=" + code + "&key=" + kBoardsKey);
  status = reply.status;
  return reply.body;
}

TEST(BoardsTest, EveryBoardFollowsItsLimitsAndTick) {
  Market market(11, FrozenClock());
  for (const BoardCase& c : kBoards) {
    SCOPED_TRACE(c.code);
    int status = 0;
    const std::string ten = AskBoard(market, "two", c.code, status);
    // Delisted and unknown codes both get a 404 with the fixed error body; a delisted code still
    // goes on to the quote-line checks below, while an unknown one skips them.
    if (c.expect == Expect::kDelisted || c.expect == Expect::kUnknown) {
      EXPECT_EQ(status, 404);
      EXPECT_EQ(ten, "错误：代码无效");
      if (c.expect == Expect::kUnknown) continue;
    } else {
      ASSERT_EQ(status, 200);
      // The checks below read quote[2] as the previous close, quote[6] as the price, and quote[7]
      // and quote[8] as the upper and lower limits.
      const TenLevelBook book = ReadTenLevels(ten);
      ASSERT_TRUE(book.whole);
      ASSERT_EQ(book.quote.size(), 9u);
      ASSERT_EQ(book.bids.size(), 10u);
      ASSERT_EQ(book.asks.size(), 10u);
      const int64_t prev = PriceTicks(book.quote[2], c.decimals);
      ASSERT_GT(prev, 0) << book.quote[2];
      // The limits: the previous close times 1 ± the rate, rounded half up to the tick.
      EXPECT_EQ(PriceTicks(book.quote[7], c.decimals),
                (prev * (10000 + c.limitBasisPoints) + 5000) / 10000);
      EXPECT_EQ(PriceTicks(book.quote[8], c.decimals),
                (prev * (10000 - c.limitBasisPoints) + 5000) / 10000);
      for (size_t i = 2; i < 9; ++i) EXPECT_GT(PriceTicks(book.quote[i], c.decimals), 0) << i;
      const std::string empty = c.decimals == 3 ? "0.000/0" : "0.00/0";
      for (const auto* side : {&book.bids, &book.asks}) {
        for (std::string_view level : *side) {
          // A suspended stock has no levels on either side, and a stock at its upper limit has no
          // asks; every other level must have a positive price before its '/'.
          const bool absent = c.expect == Expect::kSuspended ||
                              (c.expect == Expect::kLimitUp && side == &book.asks);
          if (absent) {
            EXPECT_EQ(level, empty);
          } else {
            EXPECT_GT(PriceTicks(level.substr(0, level.find('/')), c.decimals), 0) << level;
          }
        }
      }
      EXPECT_GT(PriceTicks(book.trade.substr(0, book.trade.find('/')), c.decimals), 0)
          << book.trade;
      if (c.expect == Expect::kTrading) {
        // Each trade's price on the tick; its size figure whole yuan, as the client reads it.
        const std::string ticks = AskBoard(market, "zb", c.code, status);
        const RealTimeTicks read = ReadRealTimeTicks(ticks);
        ASSERT_GT(read.records.Size(), 0u);
        for (size_t i = 0; i < read.records.Size(); ++i) {
          const std::span<const std::string_view> fields = read.records.Fields(i);
          ASSERT_EQ(fields.size(), 8u);
          EXPECT_GT(PriceTicks(fields[2], c.decimals), 0) << fields[2];
          EXPECT_EQ(fields[4].find_first_not_of("0123456789"), std::string_view::npos)
              << fields[4];
        }
      }
      if (c.expect == Expect::kLimitUp) {
        // At the upper limit, both the price and the best bid equal the upper limit.
        EXPECT_EQ(book.quote[6], book.quote[7]);
        EXPECT_EQ(book.bids[0].substr(0, book.bids[0].find('/')), book.quote[7]);
      }
      if (c.expect == Expect::kSuspended) {
        // A suspended stock keeps the previous close as its price, has empty da and zb replies,
        // and a wt reply of zeros.
        EXPECT_EQ(book.quote[6], book.quote[2]);
        EXPECT_EQ(AskBoard(market, "da", c.code, status), "");
        EXPECT_EQ(AskBoard(market, "zb", c.code, status), "");
        EXPECT_EQ(AskBoard(market, "wt", c.code, status), "0.00|0|0||||0.00|0|0");
      }
      if (c.expect == Expect::kLimitUp) {
        // At the limit, wt ends with the same zero tail as a suspended stock's.
        EXPECT_TRUE(AskBoard(market, "wt", c.code, status).ends_with("||||0.00|0|0"));
      }
    }
    // Every code still in the loop must give exactly one row in the quote list, in the state its
    // case expects.
    const std::string reply = AnswerQuoteList(market, c.symbol);
    const std::vector<QuoteRow> rows = QuoteRowsOfReply(reply, {c.symbol});
    ASSERT_EQ(rows.size(), 1u);
    const QuoteRow& row = rows[0];
    switch (c.expect) {
      case Expect::kTrading:
      case Expect::kLimitUp:
        EXPECT_EQ(row.state, QuoteState::kOk) << reply;
        for (size_t field : {kQuoteOpen, kQuotePreviousClose, kQuotePrice, kQuoteBid}) {
          EXPECT_GT(PriceTicks(row.fields[field], c.decimals), 0) << field;
        }
        break;
      case Expect::kSuspended:
        EXPECT_EQ(row.state, QuoteState::kSuspended) << reply;
        break;
      case Expect::kDelisted:
        EXPECT_EQ(row.state, QuoteState::kDelisted) << reply;
        break;
      case Expect::kUnknown:
        break;
    }
  }
}

// Names in their board's manner, none of them a built-in stock's; prices in the board's range.
TEST(BoardsTest, StocksMadeOnDemandLookLikeTheirBoard) {
  std::set<std::string> builtIn;
  for (const StockInfo& stock : BuildUniverse(11)) builtIn.insert(stock.name);
  int specialTreatment = 0;
  // The codes 601000 to 601999 must each get a stock whose name is not a built-in name and equals
  // MadeUpName for the same code and seed.
  for (int n = 0; n < 1000; ++n) {
    const std::string main = std::to_string(601000 + n);
    const std::optional<StockInfo> stock = MadeUpStock(11, main);
    ASSERT_TRUE(stock) << main;
    EXPECT_EQ(builtIn.count(stock->name), 0u) << main;
    EXPECT_EQ(MadeUpName(11, main), stock->name);
    specialTreatment += stock->name.starts_with("ST") || stock->name.starts_with("*ST");
  }
  // Between 2% and 15% of the thousand names carry the ST or *ST prefix.
  EXPECT_GT(specialTreatment, 20);
  EXPECT_LT(specialTreatment, 150);
  // For each board: its first code, the name ending it must use (LOF is also allowed), its
  // tickMilli, and bounds on prevClose; fifty codes are checked from each first code.
  const struct {
    int first;
    const char* ending;
    int tickMilli;
    int lowest;
    int highest;
  } boards[] = {{510000, "ETF", 1, 500, 6000},
                {159900, "ETF", 1, 500, 6000},
                {900900, "B", 1, 300, 2000},
                {200010, "B", 10, 200, 1500}};
  for (const auto& board : boards) {
    for (int n = board.first; n < board.first + 50; ++n) {
      const std::string code = std::to_string(n);
      const std::optional<StockInfo> stock = MadeUpStock(11, code);
      ASSERT_TRUE(stock) << code;
      EXPECT_TRUE(stock->name.ends_with(board.ending) || stock->name.ends_with("LOF")) << code;
      EXPECT_EQ(stock->tickMilli, board.tickMilli) << code;
      EXPECT_GE(stock->prevClose, board.lowest) << code;
      EXPECT_LE(stock->prevClose, board.highest) << code;
    }
  }
  // Codes that exist as delisted stocks or indexes, and 999999, get no made-up stock.
  EXPECT_FALSE(MadeUpStock(11, "600899"));  // delisted
  EXPECT_FALSE(MadeUpStock(11, "399001"));  // an index
  EXPECT_FALSE(MadeUpStock(11, "999999"));
}

// Every reply of a stock, for comparing two markets.
std::string StockReplies(Market& market, const std::string& code) {
  std::string text;
  // Every reply of the stock, including page "2" of ticks and the quote line, is joined into one
  // text, so any difference in state shows up in the comparison.
  market.Visit(code, [&](const StockState& s) {
    text = TenLevelsReply(s) + OrderQueueReply(s) + BigOrdersReply(s) + TicksReply(s) +
           TickPageReply(s, "2") + QuoteLineOf(s);
  });
  return text;
}

TEST(BoardsTest, AStockMadeOnDemandIsTheSameWhateverWasAskedBefore) {
  const std::vector<std::string> others = {"600001", "000100", "510050", "300001", "830799"};
  Market alone(11, FrozenClock());
  Market crowded(11, FrozenClock());
  // The crowded market makes five other stocks first; 510300 must still come out the same as in a
  // market that made only it.
  for (const std::string& code : others) ASSERT_FALSE(StockReplies(crowded, code).empty()) << code;
  const std::string first = StockReplies(alone, "510300");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(StockReplies(crowded, "510300"), first);
  // A different code must differ, so the equality above is not true for every stock alike.
  EXPECT_NE(StockReplies(alone, "510500"), first);

  // Made, evicted and made again later on the clock: as if it had been kept all along.
  std::atomic<int64_t> elapsed{0};
  Market kept(11, [&elapsed] { return elapsed.load(); });
  Market forgetful(
      11, [&elapsed] { return elapsed.load(); }, kHistoryMs, 2);
  StockReplies(kept, "510300");
  StockReplies(forgetful, "510300");
  // Moves the shared clock an hour past kSessionMs - kHistoryMs, after both markets have made
  // 510300 at time zero.
  elapsed = (kSessionMs - kHistoryMs) + 3600 * 1000;  // into the next day
  for (const std::string& code : others) StockReplies(forgetful, code);
  EXPECT_EQ(forgetful.OnDemandCount(), 2u);
  // Remade after eviction at the later time, 510300 must give the same replies as the copy kept
  // all along.
  EXPECT_EQ(StockReplies(forgetful, "510300"), StockReplies(kept, "510300"));
}

TEST(BoardsTest, StocksMadeOnDemandAreBounded) {
  Market market(3, FrozenClock(), kHistoryMs, 3);
  for (int n = 0; n < 10; ++n) {
    EXPECT_TRUE(market.Visit(std::to_string(605100 + n), [](const StockState&) {}));
    // With a bound of 3 the count goes 1, 2, 3 and then stays at 3 for the remaining codes.
    EXPECT_EQ(market.OnDemandCount(), static_cast<size_t>(std::min(n + 1, 3))) << n;
  }
  EXPECT_TRUE(market.Visit("600123", [](const StockState&) {}));  // built in: not counted
  EXPECT_EQ(market.OnDemandCount(), 3u);
}

// Threads making, visiting and evicting the same stocks at once see every stock as it is made alone.
TEST(BoardsTest, StocksMadeOnDemandAreSharedSafelyBetweenThreads) {
  std::vector<std::string> codes;
  for (int n = 0; n < 12; ++n) codes.push_back(std::to_string(159900 + n));
  Market reference(5, FrozenClock());
  std::vector<std::string> expected;
  // The expected replies come from a reference market with no bound, built on one thread.
  for (const std::string& code : codes) expected.push_back(StockReplies(reference, code));
  // A bound of 4 for 12 codes makes threads evict stocks that other threads are still visiting.
  Market market(5, FrozenClock(), kHistoryMs, 4);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < codes.size(); ++i) {
          // Because 5 and 12 share no factor, each thread visits every code once per round in its
          // own order; thread 1 starts 1, 6, 11, 4.
          const size_t at = (i * 5 + static_cast<size_t>(t)) % codes.size();
          wrong += StockReplies(market, codes[at]) != expected[at];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Every reply must match the single-threaded reference, and afterwards exactly the bound of four
  // stocks remain.
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(market.OnDemandCount(), 4u);
}

TEST(BoardsTest, IndexesSumTheirConstituents) {
  Market market(11, FrozenClock());
  int64_t shanghaiShares = 0;
  int64_t shenzhenShares = 0;
  for (const std::string& code : market.Codes()) {
    market.Visit(code, [&](const StockState& s) {
      (code[0] == '6' ? shanghaiShares : shenzhenShares) += s.volumeShares;
    });
  }
  const std::string reply = AnswerQuoteList(market, "sh000001,sz399001,sz399006,sh000300");
  const std::vector<std::string> symbols = {"sh000001", "sz399001", "sz399006", "sh000300"};
  const std::vector<QuoteRow> rows = QuoteRowsOfReply(reply, symbols);
  ASSERT_EQ(rows.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(symbols[i]);
    EXPECT_EQ(rows[i].state, QuoteState::kOk);
    EXPECT_GT(PriceTicks(rows[i].fields[kQuotePrice], 2), 0);
    EXPECT_GE(PriceTicks(rows[i].fields[kQuoteHigh], 2),
              PriceTicks(rows[i].fields[kQuotePrice], 2));
  }
  // The Shanghai index reports volume in lots of 100 shares, while the Shenzhen index reports
  // plain shares.
  EXPECT_EQ(rows[0].fields[kQuoteVolume], std::to_string(shanghaiShares / 100));  // lots
  EXPECT_EQ(rows[1].fields[kQuoteVolume], std::to_string(shenzhenShares));
  EXPECT_EQ(rows[0].fields[kQuoteName], "上证指数");
  // Only the first three indexes are kept by the market; sh000300 comes back as kNoData.
  EXPECT_EQ(rows[3].state, QuoteState::kNoData);  // an index the market does not keep
}

TEST(BoardsTest, BeforeTheAuctionNothingHasTraded) {
  // Twenty minutes before the clock's zero, which the quote time below shows as 09:10:00.
  constexpr int32_t k0910 = -20 * 60 * 1000;
  Market market(11, FrozenClock(), k0910);
  int status = 0;
  // Before the auction the tick replies are empty and the price is still the previous close.
  EXPECT_EQ(AskBoard(market, "zb", "600123", status), "");
  EXPECT_EQ(AskBoard(market, "zb", "510300", status), "");
  const std::string ten = AskBoard(market, "two", "600123", status);
  const TenLevelBook book = ReadTenLevels(ten);  // views into `ten`
  ASSERT_EQ(book.quote.size(), 9u);
  EXPECT_EQ(book.quote[6], book.quote[2]);  // the price is the previous close
  const std::vector<std::string> symbols = {"sh600123", "sh510300", "sh000001"};
  const std::vector<QuoteRow> rows =
      QuoteRowsOfReply(AnswerQuoteList(market, "sh600123,sh510300,sh000001"), symbols);
  ASSERT_EQ(rows.size(), 3u);
  for (const QuoteRow& row : rows) {
    SCOPED_TRACE(row.symbol);
    EXPECT_EQ(row.state, QuoteState::kNotTraded);
    EXPECT_TRUE(row.beforeOpen);
    EXPECT_EQ(row.fields[kQuoteTime], "09:10:00");
    EXPECT_EQ(row.fields[kQuoteVolume], "0");
  }
  // Even though nothing has traded, the bid is already set before the open.
  EXPECT_NE(rows[0].fields[kQuoteBid], "0.00");
}

}  // namespace
}  // namespace tenlevel
