#pragma once
// The real-time tick list: request "&zb=CODE", raw reply into 编辑框1, one row per trade in
// 超级列表框_逐笔 (time, price, change, lots, amount, direction and size class), coloured by size.

#include <string>
#include <string_view>

#include "queries/service_log.h"
#include "queries/tick_rows.h"
#include "replies/tick_replies.h"
#include "settings/settings.h"
#include "window/window_ops.h"

namespace tenlevel {

// Shows a read real-time tick reply in `list`: with no record nothing; a one-record reply
// (no ",") becomes a row when it has at least 7 fields, and every record of a ","-separated reply
// with at least 6 fields becomes a row. `code` is what the per-row quote lookups of `quotes`
// receive (they may rewrite it). The rows are shown under `ticket` as `fill` says; see
// FillTickRows. Returns the number of rows shown (-1: a kWhole fill stopped before showing any).
// Blocking; from a worker. `ticks` is only read.
int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list,
              const RealTimeTicks& ticks, std::string& code, RowQuotes& quotes,
              ListFill fill = ListFill::kRowByRow);
// Reads a real-time tick reply (ReadRealTimeTicks) and fills `list` from it row by row, the rows'
// quotes from the public endpoint of `settings`.
int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list, std::string_view reply,
              std::string& code, const Settings& settings);

// The worker: clears 超级列表框_逐笔 before sending, reads 编辑框2, POSTs "&zb=CODE&key=KEY", shows
// the raw reply in 编辑框1, reads 编辑框2 again for the lookups, reads the reply and renders it row
// by row. A newer tick query supersedes this one: its rows stop at once and nothing of it is shown
// afterwards. Returns (and reports) how the query ended; a reply without a row is a failure.
QueryReport QueryTicks(WindowOps& window, const Settings& settings);

// The live refresh's worker: QueryTicks, but the list keeps its rows while the request and the
// lookups run and takes the new ones in one step once all are built (ListFill::kWhole). A request
// that brings no record, and a query stopped before its rows are shown, leave the earlier rows in
// place (the report says so: QueryReport::dataKept). Same lookups, one per row in sequence.
QueryReport RefreshTicks(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
