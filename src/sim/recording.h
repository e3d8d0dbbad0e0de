#pragma once
// One day of a market recording (the layout of record/schema.h), read for the replay. The file is
// opened read-only and never written, so a recorder may go on writing it (WAL readers do not block
// the writer). A recording of an earlier schema version is read through a converted copy in a
// temporary folder (record/record_upgrade.h), which takes a while for a large one.
//
// Two clocks meet in a recording: the trades carry the market's time of day as the service sent
// it, the books the recorder's local clock when they arrived. The replay runs on the market's
// clock and places each book on it by the clock offset: the smallest gap seen between the arrival
// of a real-time tick reply (or of a tick page's first page) and its newest trade. The service
// sends a trade only after it happened, so that gap is never below the true offset, and over many
// polls its smallest value comes within a fraction of a second of it. Against the real service both
// clocks read local time and the offset is about 0; against tenlevel-sim, whose day starts at 10:00
// whenever it is started, it is what tells them apart.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/recorded_trade.h"
#include "record/sqlite_db.h"

namespace tenlevel {

// The opening call auction on the market's clock, 09:25:00.000: the day's first trade.
inline constexpr int32_t kOpeningAuctionClockMs = (9 * 3600 + 25 * 60) * 1000;

class Recording {
 public:
  // Opens the recording at `path` for `day` (YYYY-MM-DD), or for the latest day it holds when
  // `day` is empty. On failure returns nullptr and sets `error` to one line that names the
  // cause: the file cannot be opened, is not a tenlevel recording (not SQLite, damaged, or
  // without the recording's tables), is of an earlier version and cannot be converted, or holds
  // no book of that day.
  static std::unique_ptr<Recording> Open(const std::string& path, std::string_view day,
                                         std::string& error);
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // The recorded day, YYYY-MM-DD.
  const std::string& Day() const { return day_; }
  // The recorder's clock minus the market's, in milliseconds (see above).
  int32_t ClockOffsetMs() const { return offsetMs_; }
  // The market's time of day (ms since midnight) of the day's first recorded trade, of any code;
  // 09:25:00 (the opening auction) when the day holds no trade. Where a replay starts by default.
  int32_t FirstMomentMs() const { return firstMomentMs_; }
  // The market's time of day by which a book of every code recorded that day had arrived: the end
  // of the recorder's first round.
  int32_t FirstBookMomentMs() const { return firstBookMomentMs_; }
  // The same for the day's last book, as it stood at Open (a book is stored only when it changed:
  // the end of the day's last round when later).
  int32_t LastMomentMs() const { return lastMomentMs_; }

  // The body of the latest book of `code` that had arrived at the market time `momentMs` (ms
  // since midnight) of the day, into `body`; nullopt when there is none. False when the database
  // cannot be read (`body` is then unset). Thread-safe.
  bool BookAt(std::string_view code, int32_t momentMs, std::optional<std::string>& body);

  // The day's trades of `code` with a time at or before `momentMs`, oldest first, into `trades`.
  // False when the database cannot be read. Thread-safe.
  bool TradesUpTo(std::string_view code, int32_t momentMs, std::vector<RecordedTrade>& trades);

 private:
  Recording() = default;
  bool Prepare(std::string& error);
  bool ChooseDay(std::string_view day, std::string& error);
  bool ReadClockOffset(std::string& error);  // the recorder's own
  bool FindMoments(std::string& error);
  bool FindFirstTrade(std::string& error);

  std::unique_ptr<record::SqlDatabase> db_;
  // Declared after db_: finalized before the connection closes.
  record::SqlStatement bookStatement_;
  record::SqlStatement tradesStatement_;
  record::SqlStatement decimalsStatement_;
  std::mutex mutex_;         // one statement runs at a time
  std::string day_;          // the trading day: the trades' day, YYYY-MM-DD
  int64_t dayNumber_ = 0;    // the same, YYYYMMDD
  int64_t receivedDay_ = 0;  // the date its books arrived on (received_day), YYYYMMDD
  int32_t offsetMs_ = 0;
  int32_t firstMomentMs_ = 0;
  int32_t firstBookMomentMs_ = 0;
  int32_t lastMomentMs_ = 0;
};

// "HH:MM:SS" or "HH:MM:SS.fff" (hours 00 to 23) as milliseconds since midnight; nullopt for
// anything else. Pure.
std::optional<int32_t> ParseDayClock(std::string_view text);

// True for a day of the calendar written YYYY-MM-DD (2024-02-29 is one, 2023-02-29 and 2024-04-31
// are not). Pure.
bool IsDayText(std::string_view text);

}  // namespace tenlevel
