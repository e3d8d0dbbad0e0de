// The market model: limits, book invariants over long runs, determinism and the universe.

#include "sim/market.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "market/market_table.h"
#include "market/stock_code.h"
#include "sim/replies.h"
#include "sim/universe.h"

namespace tenlevel {
namespace {

TEST(UniverseTest, BatchListAndNames) {
  const std::vector<std::string>& batch = BatchCodes();
  ASSERT_EQ(batch.size(), 62u);
  EXPECT_EQ(batch.front(), "600123");
  // The list is not in sorted order: index 8 holds 000006 and index 9 holds 000005, so these
  // checks pin the exact order of BatchCodes.
  EXPECT_EQ(batch[8], "000006");
  EXPECT_EQ(batch[9], "000005");
  EXPECT_EQ(batch.back(), "000060");
  const std::set<std::string> unique(batch.begin(), batch.end());
  EXPECT_EQ(unique.size(), 62u);
  // These two codes lie inside the numeric run but are left out of the batch.
  EXPECT_EQ(unique.count("000015"), 0u);
  EXPECT_EQ(unique.count("000025"), 0u);

  const std::vector<StockInfo> universe = BuildUniverse(1);
  // The universe must hold every batch code and more than 24 further stocks.
  EXPECT_GT(universe.size(), 62u + 24u);
  std::set<std::string> codes;
  std::set<std::string> names;
  int wideLimits = 0;
  for (const StockInfo& stock : universe) {
    EXPECT_TRUE(IsStockCode(stock.code)) << stock.code;
    // Prices are in fen, so every stock opens from a previous close of at least 5.00.
    EXPECT_GE(stock.prevClose, 500);
    codes.insert(stock.code);
    names.insert(stock.name);
    const PriceLimits limits = DailyLimits(stock.code, stock.prevClose);
    EXPECT_GT(limits.down, 0) << stock.code;  // every simulated code is on a board with limits
    // Counts stocks whose up limit is more than 15% above the previous close. At prev 1005, a
    // 300100 stock has an up limit of 1206; the gap of 201 is more than 150, so it counts. A
    // 600123 stock has an up limit of 1106; the gap of 101 is not more than 150, so it does not.
    wideLimits += limits.up - stock.prevClose > stock.prevClose * 15 / 100;
  }
  // Codes and names must both be unique, so the set sizes equal the universe size.
  EXPECT_EQ(codes.size(), universe.size());
  EXPECT_EQ(names.size(), universe.size());
  EXPECT_GT(wideLimits, 4);
}

TEST(UniverseTest, LimitsRoundHalfUp) {
  struct Case {
    const char* code;
    int32_t prev;
    int32_t up;
    int32_t down;
  };
  // The board is chosen from the code. Each limit is the previous close times the board's
  // percentage, rounded half up to a fen. For example, 515 × 1.1 = 566.5 becomes 567, and 515 ×
  // 0.9 = 463.5 becomes 464.
  const Case cases[] = {
      {"600123", 1005, 1106, 905},                              // 11.055 -> 11.06, 9.045 -> 9.05
      {"300100", 1005, 1206, 804},                              // 12.06, 8.04
      {"688100", 1005, 1206, 804}, {"000001", 999, 1099, 899},  // 10.989 -> 10.99, 8.991 -> 8.99
      {"601100", 1000, 1100, 900}, {"002100", 515, 567, 464},   // 5.665 -> 5.67, 4.635 -> 4.64
  };
  for (const Case& c : cases) {
    const PriceLimits limits = DailyLimits(c.code, c.prev);
    EXPECT_EQ(limits.up, c.up) << c.code << " " << c.prev;
    EXPECT_EQ(limits.down, c.down) << c.code << " " << c.prev;
  }
  EXPECT_EQ(QuoteSymbolOf("600123"), "sh600123");
  EXPECT_EQ(QuoteSymbolOf("000001"), "sz000001");
}

// Checks every invariant the replies rely on; returns a description of the first broken one.
std::string BrokenInvariant(const StockState& s) {
  const PriceLimits limits = DailyLimits(s.code, s.prevClose);
  if (s.limitUp != limits.up || s.limitDown != limits.down) return "limits";
  if (s.bestBid >= s.bestAsk) return "crossed book";
  // The bid levels are one fen apart, so the deepest bid is bestBid - (kBookLevels - 1), and it
  // may not sit below limitDown. The same reasoning applies to the deepest ask against limitUp.
  if (s.bestBid - (kBookLevels - 1) < s.limitDown) return "bid below limit";
  if (s.bestAsk + (kBookLevels - 1) > s.limitUp) return "ask above limit";
  // Every level on both sides needs at least one order, each order must be positive, and the
  // orders must sum to the level's totalLots.
  for (const auto* side : {&s.bids, &s.asks}) {
    for (const BookLevel& level : *side) {
      if (level.orders.empty()) return "empty level";
      int64_t sum = 0;
      for (int32_t order : level.orders) {
        if (order <= 0) return "empty order";
        sum += order;
      }
      if (sum != level.totalLots) return "level total";
    }
  }
  if (s.ticks.empty() || s.ticks.size() > kMaxTicks) return "tick count";
  // last and lastLots must mirror the newest tick, and that trade must lie within the day's high
  // and low.
  if (s.last != s.ticks.back().price || s.lastLots != s.ticks.back().lots) return "last trade";
  if (s.low > s.last || s.last > s.high) return "high/low";
  if (s.low < s.limitDown || s.high > s.limitUp) return "outside limits";
  // Ticks are in time order and their ids rise by exactly one each, so no trade was lost from the
  // middle of the history.
  for (size_t i = 1; i < s.ticks.size(); ++i) {
    if (s.ticks[i].timeMs < s.ticks[i - 1].timeMs || s.ticks[i].id != s.ticks[i - 1].id + 1) {
      return "tick order";
    }
  }
  // nowMs may not run behind the newest trade or past the end of the session.
  if (s.nowMs < s.ticks.back().timeMs || s.nowMs > kSessionMs) return "clock";
  return "";
}

// Runs every stock through three simulated days, looking at it every few simulated minutes.
TEST(MarketTest, InvariantsHoldOverDays) {
  std::atomic<int64_t> elapsed{0};
  // The market reads the shared atomic through this lambda at each Visit, so moving the clock
  // forward is just assigning to elapsed.
  Market market(7, [&elapsed] { return elapsed.load(); });
  // At elapsed 0 the market sits at kHistoryMs, so one trading day of clock time is the session
  // length minus that head start.
  constexpr int64_t kDayMs = kSessionMs - kHistoryMs;
  int moved = 0;
  // Steps of seven minutes plus 13 ms make the looks land on varying milliseconds across three
  // days.
  for (elapsed = 0; elapsed <= 3 * kDayMs; elapsed += 7 * 60 * 1000 + 13) {
    for (const std::string& code : market.Codes()) {
      market.Visit(code, [&](const StockState& s) {
        const std::string broken = BrokenInvariant(s);
        // A failed ASSERT returns only from the lambda, so the loops keep running and may report
        // further failures.
        ASSERT_EQ(broken, "") << code << " at " << elapsed.load();
        moved += s.high - s.low >= 10;
      });
    }
  }
  int lastDay = -1;
  // The loop stops at the first step past three days, so this Visit sees three day changes.
  market.Visit("600123", [&](const StockState& s) { lastDay = s.dayIndex; });
  EXPECT_EQ(lastDay, 3);
  // The price walks: most looks see a day range of at least ten fen.
  EXPECT_GT(moved, static_cast<int>(market.Codes().size()) * 60);
}

// Joins the output of every reply builder for one code, so any difference in state shows up as a
// difference in text.
std::string AllReplies(Market& market, const std::string& code) {
  std::string text;
  market.Visit(code, [&](const StockState& s) {
    text = TenLevelsReply(s) + OrderQueueReply(s) + BigOrdersReply(s) + TicksReply(s) +
           TickPageReply(s, "3") + QuoteLineOf(s);
  });
  return text;
}

TEST(MarketTest, SameSeedSameMarketWhateverTheVisits) {
  Market frozenA(42, FrozenClock());
  Market frozenB(42, FrozenClock());
  Market other(43, FrozenClock());
  EXPECT_EQ(AllReplies(frozenA, "600123"), AllReplies(frozenB, "600123"));
  // Visiting under a frozen clock must not advance the random state.
  EXPECT_EQ(AllReplies(frozenA, "600123"), AllReplies(frozenA, "600123"));
  EXPECT_NE(AllReplies(frozenA, "600123"), AllReplies(other, "600123"));

  // One market is looked at often, the other only at the end (past a day change): same state.
  std::atomic<int64_t> elapsedA{0};
  std::atomic<int64_t> elapsedB{0};
  Market stepped(42, [&elapsedA] { return elapsedA.load(); });
  Market jumped(42, [&elapsedB] { return elapsedB.load(); });
  // One full trading day plus 4321987 ms (about 72 minutes), so the target lies past a day change.
  const int64_t target = (kSessionMs - kHistoryMs) + 4321987;
  // stepped is advanced in 65537 ms steps while jumped is read only once. Equal replies show the
  // state depends only on the seed and the clock reading, not on how often it was visited.
  for (elapsedA = 0; elapsedA < target; elapsedA += 65537) AllReplies(stepped, "000001");
  elapsedA = target;
  elapsedB = target;
  EXPECT_EQ(AllReplies(stepped, "000001"), AllReplies(jumped, "000001"));
}

// A day as a chart shows it: the opening auction at 09:25, continuous trading to the close with no
// trade in the lunch break, every trade of the day kept, busier at the open and the close than at
// midday, and a price that moves.
TEST(MarketTest, WholeDayFromOpeningToClosingAuction) {
  std::atomic<int64_t> elapsed{0};
  Market market(5, [&elapsed] { return elapsed.load(); });
  constexpr int64_t kDayMs = kSessionMs - kHistoryMs;
  constexpr int32_t kHourMs = 3600 * 1000;
  market.Visit("600123", [&](const StockState& s) {
    ASSERT_FALSE(s.ticks.empty());
    EXPECT_EQ(s.ticks.front().timeMs, kOpeningAuctionMs);
    EXPECT_EQ(SessionClock(s.ticks.front().timeMs, true), "09:25:00.000");
    EXPECT_EQ(s.nowMs, kHistoryMs);  // frozen at 10:00: the morning so far
  });
  elapsed = kDayMs - 1;  // the last millisecond of the day
  for (const std::string& code : {std::string("600123"), std::string("300100")}) {
    market.Visit(code, [&](const StockState& s) {
      SCOPED_TRACE(code);
      ASSERT_EQ(s.nowMs, kSessionMs - 1);
      EXPECT_EQ(s.ticks.front().timeMs, kOpeningAuctionMs);
      // Clock strings are fixed-width and zero-padded, so comparing them as strings orders them by
      // time.
      EXPECT_GT(SessionClock(s.ticks.back().timeMs, false), "14:58:00");
      EXPECT_EQ(s.ticks.back().id - s.ticks.front().id + 1, s.ticks.size());  // none dropped
      int64_t shares = 0;
      int firstHour = 0, midday = 0, lastHour = 0;
      for (const Tick& tick : s.ticks) {
        // Each lot is 100 shares.
        shares += int64_t{tick.lots} * 100;
        const std::string clock = SessionClock(tick.timeMs, false);
        EXPECT_FALSE(clock > "11:30:00" && clock < "13:00:00") << clock;
        // Trading time 0 is 09:30, and 2 h jumps to 13:00. So the first hour is 09:30–10:30, the
        // midday band (1.5 h to 2.5 h) covers 11:00–11:30 and 13:00–13:30, and the last hour runs
        // from 14:00. The auction trade falls in the first hour.
        firstHour += tick.timeMs < kHourMs;
        midday += tick.timeMs >= kHourMs * 3 / 2 && tick.timeMs < kHourMs * 5 / 2;
        lastHour += tick.timeMs >= 3 * kHourMs;
      }
      EXPECT_EQ(shares, s.volumeShares);
      EXPECT_GT(firstHour, midday * 3 / 2);
      EXPECT_GT(lastHour, midday * 3 / 2);
      EXPECT_GE(s.high - s.low, 20);
    });
  }
}

TEST(MarketTest, UnknownCodesAreNotVisited) {
  Market market(1, FrozenClock());
  bool called = false;
  // Only an exact, known six-digit code is visited. An unknown code, a wrong length, a letter, the
  // exchange-prefixed symbol and a leading space all make Visit return false without calling the
  // callback.
  for (const char* code : {"", "999999", "60012", "6001234", "60012a", "sh600123", " 600123"}) {
    EXPECT_FALSE(market.Visit(code, [&](const StockState&) { called = true; })) << code;
  }
  EXPECT_FALSE(called);
  // Every batch code must be known to the market.
  for (const std::string& code : BatchCodes()) {
    EXPECT_TRUE(market.Visit(code, [](const StockState&) {})) << code;
  }
}

}  // namespace
}  // namespace tenlevel
