#pragma once
// The trades a recording holds for a code, written back as real-time records
// ("id|HH:MM:SS.mmm|price|shares|sizeFigure|field6|field7|direction") with two-decimal prices, in
// time order: what the tests compare with the trades the service sent.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "record/market_day.h"
#include "record/recorded_trade.h"

namespace tenlevel::record {

inline std::vector<std::string> StoredTradeRecords(const std::string& path, const std::string& code,
                                                   const std::string& day = "") {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT field1, time, price, volume, size_figure, field6, field7, direction "
                     "FROM trades WHERE code = ?1 AND (?2 = 0 OR day = ?2) ORDER BY time, field1",
                     -1, &query, nullptr);
  sqlite3_bind_text(query, 1, code.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(query, 2, DayNumber(day).value_or(0));
  std::vector<std::string> rows;
  while (sqlite3_step(query) == SQLITE_ROW) {
    TradeRow row;
    row.field1 = sqlite3_column_int64(query, 0);
    row.timeMs = static_cast<int32_t>(sqlite3_column_int64(query, 1));
    row.price = sqlite3_column_int64(query, 2);
    row.volume = sqlite3_column_int64(query, 3);
    row.sizeFigure = sqlite3_column_int64(query, 4);
    row.field6 = sqlite3_column_int64(query, 5);
    row.field7 = sqlite3_column_int64(query, 6);
    row.direction = sqlite3_column_int64(query, 7);
    rows.push_back(TradeRecordText(RecordedTradeOf(row, 2)));
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return rows;
}

}  // namespace tenlevel::record
