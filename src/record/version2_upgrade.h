#pragma once
// The conversion of a recording of schema version 2 to the current one (record/schema.h), in SQL:
// the rows are the same, their forms change. Days "YYYY-MM-DD" become YYYYMMDD, arrival times
// "YYYY-MM-DD HH:MM:SS.fff" a day and ms, a quote line's time "HH:MM:SS" ms; the books' levels 2
// to 10 become distances from level 1 (book_rows), and their names go to names, once for a
// code's first book and once for each book that brought another.

#include <string>

#include "record/record_upgrade.h"
#include "record/sqlite_db.h"

namespace tenlevel::record {

// Converts the version-2 tables of `db` inside the caller's open transaction: moves them aside,
// makes the current tables, copies every row, drops the old tables, and counts the rows in
// `report` (trades, books, replies; a version-2 recording keeps no raw reply it need not). Leaves
// meta to the caller. Fails (the caller rolls back) on a database error, or when a time or day of
// the file is not in the form the version-2 recorder writes.
SqlStatus UpgradeVersion2Tables(SqlDatabase& db, UpgradeReport& report);

// The SQL that copies the rounds of `from`, a table of the earlier versions' rounds (their times
// "YYYY-MM-DD HH:MM:SS.fff"), into rounds.
std::string CopyRoundsSql(const std::string& from);

}  // namespace tenlevel::record
