#pragma once
// A recorded day of a ClickHouse store (clickhouse_tables.h) copied into a new SQLite recording
// (schema.h), every row read with FINAL so that a row the server holds twice until its merge is
// copied once: the day's trades and books (of every code, or of the codes given), and of the
// dates its books arrived on, the raw replies, the clock offsets (the smallest any recorder saw)
// and the rounds (of every recorder, in the order they began).

#include <string>
#include <vector>

#include "record/clickhouse_client.h"

namespace tenlevel::record {

struct ExportReport {
  std::string day;
  long long codes = 0;
  long long trades = 0;
  long long books = 0;
  long long replies = 0;
  long long rounds = 0;
};

// How many rows one read of a code's table asks for at most, so that each reply stays well under
// the web layer's cap (kMaxReplyBytes): a trade row is about 100 bytes, a book about 450, a raw
// reply its compressed body.
struct ExportPieces {
  long long tradeRows = 100000;
  long long bookRows = 20000;
  long long replyRows = 100;
};

// Copies `day` ("YYYY-MM-DD"; empty: the latest day the store holds a book of) of `codes` (six
// digits each; empty: every code of the day) into a new recording at `path`, in one transaction.
// The copy is left in rollback-journal mode: one file. True with `report` filled; false with
// `error` set (the reason) when the day or a code is not of its form, `path` exists and is not
// empty, the store holds no book of the day, or the server or the file fails (a file begun is
// removed then). Each code's tables are read in `pieces`, ordered by their rows' identities.
// Blocking; uses `client` alone.
bool ExportDay(ClickHouseClient& client, const std::string& day,
               const std::vector<std::string>& codes, const std::string& path,
               const std::string& programVersion, ExportReport& report, std::string& error,
               const ExportPieces& pieces = {});

}  // namespace tenlevel::record
