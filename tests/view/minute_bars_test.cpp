// Minute bars on the session axis from tables of trades.

#include "view/minute_bars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tenlevel {
namespace {

// Milliseconds since midnight, e.g. ClockMs(9, 30, 5) = ((9*60+30)*60+5)*1000 = 34205000.
constexpr int32_t ClockMs(int hours, int minutes, int seconds = 0, int millis = 0) {
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

TEST(MinuteBars, SessionSlots) {
  // One slot per minute from 09:30: 0–119 in the morning, 120–239 in the afternoon. Times before
  // 09:30 fall in slot 0, times from 11:30 to before 13:00 in slot 119, and 15:00 or later in slot
  // 239; e.g. 10:30 is 60 minutes after 09:30, so slot 60.
  const std::pair<int32_t, int> cases[] = {
      {ClockMs(9, 15), 0},
      {ClockMs(9, 25), 0},  // the opening call auction
      {ClockMs(9, 30), 0},
      {ClockMs(9, 30, 59, 999), 0},
      {ClockMs(9, 31), 1},
      {ClockMs(10, 30), 60},
      {ClockMs(11, 29, 59, 999), 119},
      {ClockMs(11, 30), 119},
      {ClockMs(12, 10), 119},  // stamped at or after 11:30
      {ClockMs(13, 0), 120},
      {ClockMs(13, 0, 0, 1), 120},
      {ClockMs(14, 59, 59, 999), 239},
      {ClockMs(15, 0), 239},
      {ClockMs(15, 0, 3), 239},
      {ClockMs(16, 0), 239},
      {0, 0},
  };
  for (const auto& [time, slot] : cases) EXPECT_EQ(SessionSlotOf(time), slot) << time;
  // SlotClock turns a slot back into the clock of its minute; slots out of range give the first or
  // last minute's clock.
  const std::pair<int, const char*> clocks[] = {
      {0, "09:30"},   {59, "10:29"}, {119, "11:29"}, {120, "13:00"},
      {239, "14:59"}, {-1, "09:30"}, {240, "14:59"},
  };
  for (const auto& [slot, text] : clocks) EXPECT_EQ(SlotClock(slot), text) << slot;
}

// One bar's expected fields; as the cases show, average is the volume-weighted price of every
// trade so far, not just this minute's.
struct Expected {
  int slot;
  double open, high, low, close;
  int64_t shares;
  double amount;
  double average;
  int trades;
};

// ASSERT_EQ stops before indexing when the counts differ; SCOPED_TRACE tags each failure with the
// bar's clock.
void ExpectBars(const std::vector<MinuteBar>& bars, const std::vector<Expected>& expected) {
  ASSERT_EQ(bars.size(), expected.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(SlotClock(bars[i].slot));
    const Expected& e = expected[i];
    EXPECT_EQ(bars[i].slot, e.slot);
    EXPECT_DOUBLE_EQ(bars[i].open, e.open);
    EXPECT_DOUBLE_EQ(bars[i].high, e.high);
    EXPECT_DOUBLE_EQ(bars[i].low, e.low);
    EXPECT_DOUBLE_EQ(bars[i].close, e.close);
    EXPECT_EQ(bars[i].shares, e.shares);
    // Amount and average are sums and quotients of doubles, so they are compared within a
    // tolerance.
    EXPECT_NEAR(bars[i].amount, e.amount, 1e-6);
    EXPECT_NEAR(bars[i].average, e.average, 1e-9);
    EXPECT_EQ(bars[i].trades, e.trades);
  }
}

TEST(MinuteBars, FromATableOfTrades) {
  struct Case {
    const char* name;
    std::vector<Trade> trades;
    double previousClose;
    std::vector<Expected> bars;
  };
  // First case: the 09:25 auction trade (1000 at 10.00) joins slot 0 with the two 09:30 trades, so
  // shares 1200, amount 10000+1010+990 = 12000, close 9.90. Slot 1 has no trade and repeats 9.90
  // with no shares. Slot 2's average is (12000+2040)/(1200+200). In the zero-price case only the
  // two priced trades count: 200 shares, 1000+1050 = 2050, average 10.25.
  const Case cases[] = {
      {"the opening auction joins 09:30, a quiet minute carries the close",
       {{ClockMs(9, 25), 10.00, 1000},
        {ClockMs(9, 30, 5), 10.10, 100},
        {ClockMs(9, 30, 40), 9.90, 100},
        {ClockMs(9, 32, 1), 10.20, 200}},
       9.95,
       {{0, 10.00, 10.10, 9.90, 9.90, 1200, 12000, 10.00, 3},
        {1, 9.90, 9.90, 9.90, 9.90, 0, 0, 10.00, 0},
        {2, 10.20, 10.20, 10.20, 10.20, 200, 2040, 14040.0 / 1400, 1}}},
      {"across the lunch break: 11:29, 11:30 stamp, 13:00; no bars for the break",
       {{ClockMs(11, 29, 30), 10.00, 100},
        {ClockMs(11, 30, 0), 10.05, 100},
        {ClockMs(13, 0, 2), 10.10, 300}},
       0,
       {}},  // filled below: slots 0-118 carry the first price
      {"a price of 0 is no trade",
       {{ClockMs(9, 30, 1), 0, 500},
        {ClockMs(9, 30, 2), 10.00, 100},
        {ClockMs(9, 30, 3), 0, 900},
        {ClockMs(9, 30, 4), 10.50, 100}},
       10.00,
       {{0, 10.00, 10.50, 10.00, 10.50, 200, 2050, 10.25, 2}}},
      {"minutes before the first trade carry the previous close",
       {{ClockMs(9, 32, 0), 10.30, 100}},
       10.00,
       {{0, 10.00, 10.00, 10.00, 10.00, 0, 0, 10.00, 0},
        {1, 10.00, 10.00, 10.00, 10.00, 0, 0, 10.00, 0},
        {2, 10.30, 10.30, 10.30, 10.30, 100, 1030, 10.30, 1}}},
      {"no trade with a price: no bar", {{ClockMs(9, 31), 0, 100}}, 10.00, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MinuteBar> bars = BuildMinuteBars(c.trades, c.previousClose);
    // The lunch case is checked here: 121 bars (slots 0–120), none for the break. Slot 119 holds
    // 11:29:30 and the 11:30 stamp: 1000+1005 = 2005 for 200 shares, average 10.025; slot 120's
    // average is (2005+3030)/500.
    if (std::string(c.name).starts_with("across")) {
      ASSERT_EQ(bars.size(), 121u);
      // With a previous close of 0, the morning minutes before the first trade close at the first
      // traded price.
      for (int slot = 0; slot < 119; ++slot) {
        EXPECT_EQ(bars[slot].trades, 0);
        EXPECT_DOUBLE_EQ(bars[slot].close, 10.00);  // no previous close: the first price
      }
      ExpectBars({bars[119], bars[120]},
                 {{119, 10.00, 10.05, 10.00, 10.05, 200, 2005, 10.025, 2},
                  {120, 10.10, 10.10, 10.10, 10.10, 300, 3030, 5035.0 / 500, 1}});
      continue;
    }
    ExpectBars(bars, c.bars);
  }
}

TEST(MinuteBars, TheClosingAuctionJoinsTheLastMinute) {
  const std::vector<Trade> trades = {{ClockMs(14, 59, 58), 10.00, 100},
                                     {ClockMs(15, 0, 0), 10.20, 5000}};
  // The first trade falls in slot 239, yet 240 bars come back because every earlier slot is
  // filled.
  const std::vector<MinuteBar> bars = BuildMinuteBars(trades, 10.00);
  ASSERT_EQ(bars.size(), 240u);
  // Amount 10.00*100 + 10.20*5000 = 1000 + 51000 = 52000 over 5100 shares.
  ExpectBars({bars.back()}, {{239, 10.00, 10.20, 10.00, 10.20, 5100, 52000, 52000.0 / 5100, 2}});
  // Summing every bar gives only the traded 5100 shares, so filled minutes add no volume.
  int64_t shares = 0;
  for (const MinuteBar& bar : bars) shares += bar.shares;
  EXPECT_EQ(shares, 5100);
  // Lots turns 5100 shares into 51, i.e. 100 shares to a lot.
  EXPECT_DOUBLE_EQ(bars.back().Lots(), 51);
}

}  // namespace
}  // namespace tenlevel
