#pragma once
// The recording's tables in a ClickHouse store: the same tables as the SQLite recording
// (schema.h), in types both ClickHouse 18.16 and today's read: days as Date, times of day as
// UInt32 ms since midnight on the market's clock, prices as Int64 thousandths of a yuan, volumes as
// UInt64. Every table is a ReplacingMergeTree whose ORDER BY is a row's whole identity, so the same
// row sent twice (a resend after a lost reply, two recorders given the same code) is one row once
// merged, and two distinct rows never are. Merges come late, so every read uses FINAL (or groups
// by the identity). Each row names the recorder that sent it ("host-pid-start").
//
// trades   code, day, time, field1, price, volume, size_figure, field6, field7, direction (as in
//          the SQLite recording), recorder; identity: every field but recorder.
// books    code, received_day, received_ms, quote_time (Nullable(String), as the quote line
//          wrote it), day, the figures of kBookFigureColumns (the books view), recorder; identity:
//          day, code, received_day, received_ms, recorder.
// replies  code, query, page (0 for a reply that is no page), received_day, received_ms, body
//          (the zstd frame), recorder; identity: all but body.
// clock_offsets  received_day, offset_ms, recorder; identity: received_day, recorder (a
//          recorder's offsets only shrink: read min(offset_ms) per received_day).
// rounds   recorder, round, started_day, started_ms, finished_day, finished_ms, codes, trades,
//          failures; identity: recorder, round.
// meta     recorder, key, value: the SQLite meta keys, and host, pid, started_at and store_url
//          (the store's URL, which holds no credentials) of each recorder.

#include <string>
#include <vector>

namespace tenlevel::record {

// One table: how it is made, the columns an insert names (in its rows' order).
struct ClickHouseTable {
  std::string name;
  std::string create;   // CREATE TABLE IF NOT EXISTS ...
  std::string columns;  // "code, day, ..."
};

// The six tables, trades first and meta last. Pure.
const std::vector<ClickHouseTable>& ClickHouseTables();

}  // namespace tenlevel::record
