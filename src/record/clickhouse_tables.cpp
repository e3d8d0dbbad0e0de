/*
 * Builds the ClickHouse tables the store uses: for each, its name, its CREATE statement and the
 * column list an insert names. BookFigureDefinitions turns the comma list kBookFigureColumns into
 * typed column definitions for the books table. MakeTables puts the six tables together, each a
 * ReplacingMergeTree. ClickHouseTables builds that list once and hands out the same vector
 * afterwards.
 */
#include "record/clickhouse_tables.h"

#include "record/schema.h"

namespace tenlevel::record {
namespace {

// The books figures' columns with their ClickHouse types.
std::string BookFigureDefinitions() {
  // Each definition starts with ", ", so the result follows "day Date" directly; a list "name,
  // x_volume, y" gives ", name String, x_volume UInt64, y Int64".
  std::string definitions;
  const std::string columns = kBookFigureColumns;
  for (size_t at = 0; at < columns.size();) {
    size_t end = columns.find(',', at);
    if (end == std::string::npos) end = columns.size();
    const std::string column = columns.substr(at, end - at);
    // Skips the spaces after the comma; past the last column this finds npos, and setting at to
    // the size ends the loop.
    at = columns.find_first_not_of(' ', end + 1);
    if (at == std::string::npos) at = columns.size();
    // The type is chosen by the column's name alone: any figure not matched here becomes Int64.
    const char* type = column == "name"              ? "String"
                       : column == "price_decimals"  ? "UInt8"
                       : column.ends_with("_volume") ? "UInt64"
                                                     : "Int64";
    definitions += ", " + column + " " + type;
  }
  return definitions;
}

std::vector<ClickHouseTable> MakeTables() {
  // The spaces on both sides let the engine sit between the closing parenthesis and the PARTITION
  // or ORDER BY clause that follows.
  const std::string engine = " ENGINE = ReplacingMergeTree() ";
  return {
      {"trades",
       "CREATE TABLE IF NOT EXISTS trades (code String, day Date, time UInt32, field1 UInt64, "
       "price Int64, volume UInt64, size_figure Int64, field6 UInt64, field7 UInt64, "
       "direction Int64, recorder String)" +
           engine +
           "PARTITION BY toYYYYMM(day) "
           "ORDER BY (day, code, time, field1, price, volume, size_figure, field6, field7, "
           "direction)",
       "code, day, time, field1, price, volume, size_figure, field6, field7, direction, "
       "recorder"},
      {"books",
       "CREATE TABLE IF NOT EXISTS books (code String, received_day Date, received_ms UInt32, "
       "quote_time Nullable(String), day Date" +
           BookFigureDefinitions() + ", recorder String)" + engine +
           "PARTITION BY toYYYYMM(day) ORDER BY (day, code, received_day, received_ms, recorder)",
       std::string("code, received_day, received_ms, quote_time, day, ") + kBookFigureColumns +
           ", recorder"},
      {"replies",
       "CREATE TABLE IF NOT EXISTS replies (code String, query String, page UInt32, "
       "received_day Date, received_ms UInt32, body String, recorder String)" +
           engine +
           "PARTITION BY toYYYYMM(received_day) "
           "ORDER BY (received_day, code, received_ms, query, page, recorder)",
       "code, query, page, received_day, received_ms, body, recorder"},
      {"clock_offsets",
       "CREATE TABLE IF NOT EXISTS clock_offsets (received_day Date, offset_ms Int64, "
       "recorder String)" +
           engine + "PARTITION BY toYYYYMM(received_day) ORDER BY (received_day, recorder)",
       "received_day, offset_ms, recorder"},
      {"rounds",
       "CREATE TABLE IF NOT EXISTS rounds (round UInt64, started_day Date, started_ms UInt32, "
       "finished_day Date, finished_ms UInt32, codes UInt32, trades UInt64, failures UInt32, "
       "recorder String)" +
           engine + "PARTITION BY toYYYYMM(started_day) ORDER BY (recorder, round)",
       "round, started_day, started_ms, finished_day, finished_ms, codes, trades, failures, "
       "recorder"},
      {"meta",
       "CREATE TABLE IF NOT EXISTS meta (key String, value String, recorder String)" + engine +
           "ORDER BY (recorder, key)",
       "key, value, recorder"},
  };
}

}  // namespace

const std::vector<ClickHouseTable>& ClickHouseTables() {
  // A function-local static is built once, on the first call (thread-safe in C++11), and every
  // caller gets a reference to that same vector.
  static const std::vector<ClickHouseTable> tables = MakeTables();
  return tables;
}

}  // namespace tenlevel::record
