/*
 * Parses the recording's day and arrival-time texts into numbers and writes a day number back as
 * text. DayStampOf splits its text at the space: DayNumber reads the day and ClockMsOf the time of
 * day. QuoteTimeMs reuses ClockMsOf by giving it the same fractional form.
 */
#include "record/market_day.h"

#include <chrono>
#include <cstdio>

#include "record/recorded_trade.h"

namespace tenlevel::record {
namespace {

// Only ASCII digits are accepted. The callers pass at most four of them, so value cannot overflow
// an int.
bool ParseDigits(std::string_view text, int& value) {
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Empty text passes the loop with value 0 and is refused here.
  return !text.empty();
}

}  // namespace

std::optional<int64_t> DayNumber(std::string_view dayText) {
  int year = 0;
  int month = 0;
  int day = 0;
  if (dayText.size() != 10 || dayText[4] != '-' || dayText[7] != '-' ||
      !ParseDigits(dayText.substr(0, 4), year) || !ParseDigits(dayText.substr(5, 2), month) ||
      !ParseDigits(dayText.substr(8, 2), day)) {
    return std::nullopt;
  }
  // A day of the calendar: the month's own length, leap years included.
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  // Example: 2026-12-14 gives 2026*10000 + 12*100 + 14 = 20261214.
  return int64_t{year} * 10000 + month * 100 + day;
}

std::string DayText(int64_t dayNumber) {
  char text[32];
  // Each part is zero-padded to its width, and a wider number is written whole: 123450101 gives
  // "12345-01-01".
  std::snprintf(
      text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(dayNumber / 10000),
      static_cast<long long>(dayNumber / 100 % 100), static_cast<long long>(dayNumber % 100));
  return text;
}

std::optional<DayStamp> DayStampOf(std::string_view text) {
  // The 23 characters are the 10 of the day, one space, and the 12 of HH:MM:SS.fff that ClockMsOf
  // reads.
  if (text.size() != 23 || text[10] != ' ') return std::nullopt;
  const std::optional<int64_t> day = DayNumber(text.substr(0, 10));
  const std::optional<int32_t> ms = ClockMsOf(text.substr(11));
  if (!day || !ms) return std::nullopt;
  return DayStamp{*day, *ms};
}

std::optional<int64_t> QuoteTimeMs(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  // "09:30:05" becomes "09:30:05.000", the form DayStampOf passes to ClockMsOf.
  const std::optional<int32_t> ms = ClockMsOf(std::string(text) + ".000");
  if (!ms) return std::nullopt;
  return *ms;
}

}  // namespace tenlevel::record
