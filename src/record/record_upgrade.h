#pragma once
// Converts a recording of an earlier schema version (record/schema.h) to the current one in
// place, in one transaction: a recorder killed meanwhile leaves the old recording as it was.
//
// Version 2 has the same rows in other forms (record/version2_upgrade.h). Version 1
// (record/version1_upgrade.h):
//   trades   every text row that reads as a trade row becomes one (record/recorded_trade.h);
//            a row that does not is kept as a raw "trade" reply: its record text, compressed
//   books    every raw book that reads as typed figures under its own code is stored typed when it
//            differs from the code's previous one (of the same day); any other is kept as a raw
//            "ten" reply, compressed
//   replies  each raw reply is kept compressed unless its trades give it back byte for byte; the
//            tick replies give the clock offsets (clock_offsets)
//   rounds   kept, their times as days and ms
// The meta table is written (a version-1 recording's service URL left empty: it does not say it),
// the old tables are dropped and the file is vacuumed to its new size.

#include <cstdint>
#include <stop_token>
#include <string>

namespace tenlevel::record {

struct UpgradeReport {
  long long trades = 0;       // trade rows converted
  long long rawTrades = 0;    // trade rows kept as raw records
  long long books = 0;        // books stored typed
  long long sameBooks = 0;    // books left out: the same as the code's previous one
  long long rawBooks = 0;     // books kept raw
  long long replies = 0;      // raw replies read
  long long keptReplies = 0;  // of those, kept compressed
  uintmax_t bytesBefore = 0;  // the file and its write-ahead log
  uintmax_t bytesAfter = 0;
};

// Upgrades the recording at `path` (UTF-8); `programVersion` goes to the meta table. False with
// `error` (the reason, without the path) when the file is no recording of an earlier version (a
// current one says so), holds a time or day that does not read, or a database error stopped it;
// the file is then unchanged.
// A request on `stop` interrupts the conversion as soon as it can: the file is then unchanged and
// `error` says "interrupted".
bool UpgradeRecording(const std::string& path, const std::string& programVersion,
                      UpgradeReport& report, std::string& error, std::stop_token stop = {});

}  // namespace tenlevel::record
