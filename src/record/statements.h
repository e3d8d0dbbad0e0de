#pragma once
// The statements the recorder's store and the upgrade of a version-1 recording share
// (record/schema.h).

namespace tenlevel::record {

inline constexpr const char* kInsertTradeSql =
    "INSERT OR IGNORE INTO trades(code, day, time, field1, price, volume, size_figure, field6, "
    "field7, direction) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
// Every column of the key, in its order, so the lookup is one search of the table.
inline constexpr const char* kFindTradeSql =
    "SELECT 1 FROM trades WHERE code = ?1 AND day = ?2 AND time = ?3 AND field1 = ?4 AND "
    "price = ?5 AND volume = ?6 AND size_figure = ?7 AND field6 = ?8 AND field7 = ?9 AND "
    "direction = ?10";
inline constexpr const char* kInsertReplySql =
    "INSERT INTO replies(code, query, page, received_day, received_ms, body) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6)";
inline constexpr const char* kWriteMetaSql =
    "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)";

}  // namespace tenlevel::record
