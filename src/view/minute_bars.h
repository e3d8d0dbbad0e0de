#pragma once
// The day's trades as one-minute bars on the A-share session axis, with the running average price.
//
// The axis has kSessionMinutes one-minute slots: 09:30-11:30 are slots 0-119 and 13:00-15:00 are
// slots 120-239; the lunch break takes no room. Trades outside the continuous sessions join the
// nearest slot inside them, as quote screens show them: the opening call auction (09:15-09:25)
// joins the 09:30 slot, a trade stamped 11:30 or later in the lunch break the 11:29 slot, and the
// closing call auction at 15:00 (or later) the 14:59 slot.

#include <cstdint>
#include <string>
#include <vector>

#include "replies/trade.h"

namespace tenlevel {

inline constexpr int kSessionMinutes = 240;
inline constexpr int kMorningMinutes = 120;

struct MinuteBar {
  int slot = 0;  // session slot, 0-239
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  int64_t shares = 0;  // volume in shares; lots are shares / 100
  double amount = 0;   // yuan: the sum of price x shares
  // The running average price at the minute's end: cumulative amount / cumulative shares; the
  // close while nothing has traded yet.
  double average = 0;
  int trades = 0;  // 0: no trade in the minute, so open = high = low = close = the last close

  double Lots() const { return static_cast<double>(shares) / 100.0; }
};

// The session slot of a time of day (milliseconds since midnight), by the rules above. Pure.
int SessionSlotOf(int32_t timeMs);

// "HH:MM" of the minute a slot begins ("09:30" for slot 0, "13:00" for slot 120). Pure.
std::string SlotClock(int slot);

// The bars of `trades`, which must be in time order: one bar per slot from slot 0 to the slot of
// the last trade with a price, so a minute without trades gets a bar that carries the last close
// with zero volume. Trades with a price of 0 or less, or without shares, are skipped: they are
// records of no trade (a cancelled order has price 0). Minutes before the first trade carry
// `previousClose` when it is above 0, else the first trade's price. No trade: no bar. Pure.
std::vector<MinuteBar> BuildMinuteBars(const std::vector<Trade>& trades, double previousClose);

}  // namespace tenlevel
