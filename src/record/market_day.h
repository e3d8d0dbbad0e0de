#pragma once
// Days and arrival times as the recording stores them (record/schema.h): a day as the integer
// YYYYMMDD (2026-12-14 is 20261214), and an arrival time, written "YYYY-MM-DD HH:MM:SS.fff" on
// the market's clock, as its day and the ms since that day's midnight.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tenlevel::record {

// "YYYY-MM-DD" of a day of the calendar as YYYYMMDD; nullopt for any other text (2023-02-29,
// 2024-04-31). Pure.
std::optional<int64_t> DayNumber(std::string_view dayText);

// YYYYMMDD as "YYYY-MM-DD" (no check: a number from the recording is written back as it is). Pure.
std::string DayText(int64_t dayNumber);

// An arrival time as stored: its day (YYYYMMDD) and ms since that day's midnight.
struct DayStamp {
  int64_t day = 0;
  int64_t ms = 0;
  bool operator==(const DayStamp&) const = default;
};

// "YYYY-MM-DD HH:MM:SS.fff" (hours 00 to 23) as its day and ms; nullopt for any other text. Pure.
std::optional<DayStamp> DayStampOf(std::string_view text);

// A time of day "HH:MM:SS" (a quote line's) as ms since midnight; nullopt for any other text. Pure.
std::optional<int64_t> QuoteTimeMs(std::string_view text);

}  // namespace tenlevel::record
