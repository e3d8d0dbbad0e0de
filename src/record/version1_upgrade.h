#pragma once
// The conversion of a recording of schema version 1 to the current one (record/schema.h), row by
// row: its trades and books were text, its replies uncompressed (record/record_upgrade.h tells
// what becomes of each).

#include <stop_token>

#include "record/record_upgrade.h"
#include "record/sqlite_db.h"

namespace tenlevel::record {

// Converts the version-1 tables of `db` inside the caller's open transaction: moves them aside,
// makes the current tables, converts every row, drops the old tables, and counts in `report`.
// Leaves meta to the caller. Fails (the caller rolls back) on a database error, a time or day that
// does not read, or a request on `stop` ("interrupted").
SqlStatus UpgradeVersion1Tables(SqlDatabase& db, UpgradeReport& report,
                                const std::stop_token& stop);

}  // namespace tenlevel::record
