/*
 * Maps trade times onto the 240-slot session axis and folds a time-ordered trade list into one bar
 * per minute. SessionSlotOf and SlotClock convert between times and slots. BuildMinuteBars walks
 * the trades once, filling gaps with flat bars through carryTo before opening each new slot's bar;
 * lastClose and the running totals are shared across bars, so each bar's average is the day's
 * cumulative average at its end.
 */
#include "view/minute_bars.h"

#include <algorithm>

namespace tenlevel {
namespace {

constexpr int32_t kMinuteMs = 60 * 1000;
constexpr int32_t kMorningOpenMs = (9 * 60 + 30) * kMinuteMs;
constexpr int32_t kMorningCloseMs = (11 * 60 + 30) * kMinuteMs;
constexpr int32_t kAfternoonOpenMs = 13 * 60 * kMinuteMs;

bool Charted(const Trade& trade) { return trade.price > 0 && trade.shares > 0; }

}  // namespace

int SessionSlotOf(int32_t timeMs) {
  if (timeMs < kMorningOpenMs) return 0;
  // Integer division gives the minute: 10:15:30 is 45.5 minutes after the open, so slot 45.
  if (timeMs < kMorningCloseMs) return (timeMs - kMorningOpenMs) / kMinuteMs;
  if (timeMs < kAfternoonOpenMs) return kMorningMinutes - 1;
  // 14:00 gives 120 + 60 = 180; 15:00 would give 240 and is clamped to 239.
  return std::min(kMorningMinutes + (timeMs - kAfternoonOpenMs) / kMinuteMs, kSessionMinutes - 1);
}

std::string SlotClock(int slot) {
  slot = std::clamp(slot, 0, kSessionMinutes - 1);
  // Slot 0 gives 570 minutes, 09:30; slot 125 gives 785 minutes, 13:05.
  const int minutes =
      slot < kMorningMinutes ? 9 * 60 + 30 + slot : 13 * 60 + slot - kMorningMinutes;
  const int hour = minutes / 60;
  const int minute = minutes % 60;
  return {static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10), ':',
          static_cast<char>('0' + minute / 10), static_cast<char>('0' + minute % 10)};
}

std::vector<MinuteBar> BuildMinuteBars(const std::vector<Trade>& trades, double previousClose) {
  const auto first = std::find_if(trades.begin(), trades.end(), Charted);
  if (first == trades.end()) return {};
  // lastClose seeds the flat bars that stand before the first trade.
  double lastClose = previousClose > 0 ? previousClose : first->price;
  double totalAmount = 0;
  int64_t totalShares = 0;
  std::vector<MinuteBar> bars;
  auto carryTo = [&](int slot) {  // quiet minutes up to (not including) `slot`
    // Bars are dense, bar i having slot i, so bars.size() is the first slot still without a bar.
    for (int s = static_cast<int>(bars.size()); s < slot; ++s) {
      MinuteBar bar;
      bar.slot = s;
      bar.open = bar.high = bar.low = bar.close = lastClose;
      // A quiet minute repeats the day's average so far, or the last close before any trade.
      bar.average = totalShares > 0 ? totalAmount / static_cast<double>(totalShares) : lastClose;
      bars.push_back(bar);
    }
  };
  for (auto it = first; it != trades.end(); ++it) {
    if (!Charted(*it)) continue;
    const int slot = SessionSlotOf(it->timeMs);
    // A trade out of time order can name a slot that already has its bar: it joins the newest.
    if (bars.empty() || slot > bars.back().slot) {
      carryTo(slot);
      MinuteBar bar;
      bar.slot = slot;
      bar.open = bar.high = bar.low = it->price;
      bars.push_back(bar);
    }
    MinuteBar& bar = bars.back();
    const double amount = it->price * static_cast<double>(it->shares);
    bar.high = std::max(bar.high, it->price);
    bar.low = std::min(bar.low, it->price);
    bar.close = lastClose = it->price;
    bar.shares += it->shares;
    bar.amount += amount;
    ++bar.trades;
    totalShares += it->shares;
    totalAmount += amount;
    // totalShares is above 0 here, since Charted lets through only trades with shares.
    bar.average = totalAmount / static_cast<double>(totalShares);
  }
  return bars;
}

}  // namespace tenlevel
