#include "record/recording_kind.h"

#include <sys/stat.h>

#include <set>
#include <vector>

#include "record/schema.h"
#include "record/sqlite_db.h"

namespace tenlevel::record {
namespace {

constexpr int kKindBusyMilliseconds = 5000;

// Every column of each layout's tables: a file whose tables lack one is no such recording.
const char* const kCurrentColumns[] = {
    "SELECT key, value FROM meta LIMIT 0",
    "SELECT code, day, time, field1, price, volume, size_figure, field6, field7, direction "
    "FROM trades LIMIT 0",
    "SELECT code, received_day, received_ms, quote_time, day, price_decimals, bid10_below, "
    "ask10_above, ask10_volume FROM book_rows LIMIT 0",
    "SELECT code, received_day, received_ms, name FROM names LIMIT 0",
    "SELECT code, received_day, received_ms, quote_time, day, name, bid10_price, ask10_volume "
    "FROM books LIMIT 0",
    "SELECT code, query, page, received_day, received_ms, body FROM replies LIMIT 0",
    "SELECT received_day, offset_ms FROM clock_offsets LIMIT 0",
    "SELECT round, started_day, started_ms, finished_day, finished_ms, codes, trades, failures "
    "FROM rounds LIMIT 0",
};
const char* const kVersion2Columns[] = {
    "SELECT key, value FROM meta LIMIT 0",
    "SELECT code, day, time, field1, price, volume, size_figure, field6, field7, direction "
    "FROM trades LIMIT 0",
    "SELECT code, received_at, quote_time, day, name, price_decimals, bid10_volume, ask10_volume "
    "FROM books LIMIT 0",
    "SELECT code, query, page, received_at, body FROM replies LIMIT 0",
    "SELECT received_day, offset_ms FROM clock_offsets LIMIT 0",
    "SELECT round, started_at, finished_at, codes, trades, failures FROM rounds LIMIT 0",
};
const char* const kVersion1Columns[] = {
    "SELECT code, day, time, price, volume, amount, size_figure, direction, field1, field6, field7 "
    "FROM trades LIMIT 0",
    "SELECT code, received_at, body FROM books LIMIT 0",
    "SELECT code, query, page, received_at, body FROM replies LIMIT 0",
    "SELECT round, started_at, finished_at, codes, trades, failures FROM rounds LIMIT 0",
};
// The version-1 trades table's unique key, in its order: the identity that version 2 keeps.
const std::vector<std::string> kVersion1Key = {"code",   "day",      "time",        "field1",
                                               "price",  "volume",   "size_figure", "field6",
                                               "field7", "direction"};

bool HasColumns(SqlDatabase& db, const auto& checks) {
  for (const char* check : checks) {
    SqlStatement statement;
    if (!db.Prepare(check, statement).Ok()) return false;
  }
  return true;
}

// The rows of a one-column query.
bool Texts(SqlDatabase& db, const std::string& sql, std::vector<std::string>& out,
           std::string& error) {
  out.clear();
  SqlStatement statement;
  SqlStatus status = db.Prepare(sql, statement);
  while (status.Ok() && (status = statement.Step()).Row()) out.push_back(statement.ColumnText(0));
  if (!status.Ok()) error = status.Message();
  return status.Ok();
}

// True when the trades table has a unique key of exactly the version-1 identity.
bool HasVersion1Key(SqlDatabase& db) {
  std::vector<std::string> indexes;
  std::string ignored;
  if (!Texts(db, "SELECT name FROM pragma_index_list('trades') WHERE \"unique\" = 1", indexes,
             ignored)) {
    return false;
  }
  for (const std::string& index : indexes) {
    SqlStatement statement;
    std::vector<std::string> columns;
    SqlStatus status =
        db.Prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno", statement);
    if (status.Ok()) status = statement.Bind(index);
    while (status.Ok() && (status = statement.Step()).Row()) {
      columns.push_back(statement.ColumnText(0));
    }
    if (status.Ok() && columns == kVersion1Key) return true;
  }
  return false;
}

}  // namespace

RecordingKind ReadRecordingKind(const std::string& path, std::string& reason) {
  // Zero bytes by stat: an empty file (or a device that reads as none, which then fails on the
  // first write as it did before).
  struct stat file {};
  if (stat(path.c_str(), &file) != 0 || file.st_size == 0) return RecordingKind::kNew;
  SqlStatus opened;
  std::unique_ptr<SqlDatabase> db = SqlDatabase::Open(path, SqlAccess::kReadOnly, opened);
  // A reader that closes the file meanwhile checkpoints it and holds it locked for a moment: a
  // lock is waited out, not taken for a file that is no recording.
  if (db) opened = db->SetBusyTimeout(kKindBusyMilliseconds);
  if (!db || !opened.Ok()) {
    reason = opened.Message();
    return RecordingKind::kOther;
  }
  std::vector<std::string> tables;
  if (!Texts(*db, "SELECT name FROM sqlite_master WHERE type = 'table'", tables, reason)) {
    return RecordingKind::kOther;
  }
  const std::set<std::string> names(tables.begin(), tables.end());
  if (names.contains("meta")) {
    std::vector<std::string> version;
    if (!Texts(*db, "SELECT value FROM meta WHERE key = 'schema_version'", version, reason)) {
      return RecordingKind::kOther;
    }
    if (version == std::vector<std::string>{std::to_string(kSchemaVersion)} &&
        HasColumns(*db, kCurrentColumns)) {
      return RecordingKind::kCurrent;
    }
    if (version == std::vector<std::string>{"2"} && HasColumns(*db, kVersion2Columns)) {
      return RecordingKind::kVersion2;
    }
    if (version.size() != 1) {
      reason = "its meta table names no schema version";
    } else if (version[0] == std::to_string(kSchemaVersion) || version[0] == "2") {
      reason = "its tables are not those of schema version " + version[0];
    } else {
      reason = "a recording of schema version " + version[0];
    }
    return RecordingKind::kOther;
  }
  if (HasColumns(*db, kVersion1Columns) && HasVersion1Key(*db)) return RecordingKind::kVersion1;
  reason = tables.empty() ? "a SQLite database without tables" : "another application's tables";
  return RecordingKind::kOther;
}

}  // namespace tenlevel::record
