/*
 * Converts a version-2 recording entirely in SQL. The tables are renamed aside, and the whole
 * conversion is refused if any day or time text is not in the version-2 form. The rows are then
 * counted into the report, and a single script creates the current schema, copies every table and
 * drops the old ones. The helper functions build SQL expression text from substr and CAST, which
 * yield the right numbers only for texts that passed the form check.
 */
#include "record/version2_upgrade.h"

#include <string>

#include "record/schema.h"
#include "replies/book_figures.h"

namespace tenlevel::record {
namespace {

constexpr const char* kMoveVersion2Aside =
    "ALTER TABLE trades RENAME TO v2_trades;"
    "ALTER TABLE books RENAME TO v2_books;"
    "ALTER TABLE replies RENAME TO v2_replies;"
    "ALTER TABLE clock_offsets RENAME TO v2_clock_offsets;"
    "ALTER TABLE rounds RENAME TO v2_rounds;";
constexpr const char* kDropVersion2 =
    "DROP TABLE v2_trades; DROP TABLE v2_books; DROP TABLE v2_replies; "
    "DROP TABLE v2_clock_offsets; DROP TABLE v2_rounds;";

// GLOB patterns that the form check tests each day and stamp against before any cast runs.
constexpr const char* kDayForm = "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'";
constexpr const char* kStampForm =
    "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9].[0-9][0-9][0-9]'";

// The SQL of the day YYYYMMDD of a "YYYY-MM-DD..." column.
std::string Day(const std::string& column) {
  // Takes the first ten characters, removes the dashes and casts the result, so a YYYY-MM-DD text
  // becomes the integer YYYYMMDD.
  return "CAST(replace(substr(" + column + ", 1, 10), '-', '') AS INTEGER)";
}

// The SQL of the ms since midnight of a "HH:MM:SS" text starting at `from` (1-based) of `column`.
std::string Clock(const std::string& column, int from) {
  // Hours, minutes and seconds sit at `from`, `from`+3 and `from`+6. For example, "10:20:30" gives
  // ((10*60+20)*60+30)*1000 = 37230000.
  const auto part = [&](int offset, int length) {
    return "CAST(substr(" + column + ", " + std::to_string(from + offset) + ", " +
           std::to_string(length) + ") AS INTEGER)";
  };
  return "((" + part(0, 2) + " * 60 + " + part(3, 2) + ") * 60 + " + part(6, 2) + ") * 1000";
}

// The ms of a "YYYY-MM-DD HH:MM:SS.fff" column.
std::string Ms(const std::string& column) {
  // In a stamp the clock starts at character 12, and the thousandths are the three characters from
  // character 21.
  return Clock(column, 12) + " + CAST(substr(" + column + ", 21, 3) AS INTEGER)";
}

// The version-2 books' levels in book_rows' form.
std::string Levels() {
  // Each level contributes a price column and then its volume, bids before asks. Level 1 keeps its
  // own price. Deeper bids become bid1 minus bidN and deeper asks become askN minus ask1, so both
  // distances are positive in a well-ordered book.
  std::string levels;
  for (const char* side : {"bid", "ask"}) {
    const std::string first = std::string(side) + "1_price";
    for (int level = 1; level <= kBookFigureLevels; ++level) {
      const std::string name = side + std::to_string(level);
      const std::string price = name + "_price";
      levels += level == 1       ? ", " + first
                : side[0] == 'b' ? ", " + first + " - " + price
                                 : ", " + price + " - " + first;
      levels += ", " + name + "_volume";
    }
  }
  return levels;
}

// Every statement of the copy, in order.
std::string CopySql() {
  // These columns, followed by Levels(), must be in book_rows' column order.
  const std::string figures =
      "price_decimals, prev_close, field3, field4, field5, price, limit_up, limit_down, "
      "trade_price, trade_volume";
  // A quote time that is not HH:MM:SS becomes NULL, because the CASE has no ELSE.
  return std::string(kSchemaSql) + "INSERT INTO trades SELECT code, " + Day("day") +
         ", time, field1, price, volume, size_figure, field6, field7, direction FROM v2_trades;"
         "INSERT INTO book_rows SELECT code, " +
         Day("received_at") + ", " + Ms("received_at") +
         ", CASE WHEN quote_time GLOB '[0-2][0-9]:[0-5][0-9]:[0-5][0-9]' THEN " +
         Clock("quote_time", 1) + " END, " + Day("day") + ", " + figures + Levels() +
         " FROM v2_books;"
         // A name with a code's first book, and with each book that brought another.
         "INSERT INTO names SELECT code, " +
         Day("received_at") + ", " + Ms("received_at") +
         ", name FROM (SELECT code, received_at, name, lag(name) OVER (PARTITION BY code ORDER "
         "BY received_at) AS before FROM v2_books) WHERE before IS NULL OR before <> name;"
         "INSERT INTO replies SELECT code, query, page, " +
         Day("received_at") + ", " + Ms("received_at") +
         ", body FROM v2_replies ORDER BY rowid;"
         "INSERT INTO clock_offsets SELECT " +
         Day("received_day") + ", offset_ms FROM v2_clock_offsets;" + CopyRoundsSql("v2_rounds") +
         kDropVersion2;
}

// The rows whose texts are not in the version-2 recorder's forms.
std::string OddRowsSql() {
  // Adds up the rows of all five tables whose days or stamps fail the forms; a single such row
  // refuses the file.
  const std::string day = kDayForm;
  const std::string stamp = kStampForm;
  return "SELECT (SELECT count(*) FROM v2_trades WHERE day NOT GLOB " + day +
         ") + (SELECT count(*) FROM v2_books WHERE received_at NOT GLOB " + stamp +
         " OR day NOT GLOB " + day +
         ") + (SELECT count(*) FROM v2_replies WHERE received_at NOT "
         "GLOB " +
         stamp +
         ") + (SELECT count(*) FROM v2_clock_offsets WHERE received_day NOT "
         "GLOB " +
         day + ") + (SELECT count(*) FROM v2_rounds WHERE started_at NOT GLOB " + stamp +
         " OR finished_at NOT GLOB " + stamp + ")";
}

// `count` is only set when the statement returns a row. The returned status is that step's status.
SqlStatus Count(SqlDatabase& db, const char* sql, long long& count) {
  SqlStatement statement;
  SqlStatus status = db.Prepare(sql, statement);
  if (status.Ok()) status = statement.Step();
  if (status.Row()) count = statement.ColumnInt64(0);
  return status;
}

}  // namespace

// Shared by both upgrades; earlier versions' rounds all use the same stamp form.
std::string CopyRoundsSql(const std::string& from) {
  return "INSERT INTO rounds SELECT round, " + Day("started_at") + ", " + Ms("started_at") + ", " +
         Day("finished_at") + ", " + Ms("finished_at") + ", codes, trades, failures FROM " + from +
         ";";
}

SqlStatus UpgradeVersion2Tables(SqlDatabase& db, UpgradeReport& report) {
  // The counts must run after the rename, because they read the v2_ names.
  SqlStatus status = db.Exec(kMoveVersion2Aside);
  long long odd = 0;
  if (status.Ok()) status = Count(db, OddRowsSql().c_str(), odd);
  // SQLITE_ERROR: the file is not what a version-2 recorder wrote.
  if (status.Ok() && odd > 0) {
    return SqlStatus(1, std::to_string(odd) + " rows hold a day or time that does not read");
  }
  for (const auto& [sql, count] : {std::pair{"SELECT count(*) FROM v2_trades", &report.trades},
                                   {"SELECT count(*) FROM v2_books", &report.books},
                                   {"SELECT count(*) FROM v2_replies", &report.replies}}) {
    if (status.Ok()) status = Count(db, sql, *count);
  }
  // Every version-2 reply is copied, so all of them count as kept.
  report.keptReplies = report.replies;
  if (status.Ok()) status = db.Exec(CopySql().c_str());
  return status;
}

}  // namespace tenlevel::record
