#pragma once
// The real-time tick list: request "&zb=CODE", raw reply into 编辑框1, one row per trade in
// 超级列表框_逐笔 (time, price, change, lots, amount, direction and size class), coloured by size.

#include <string>
#include <string_view>

#include "settings/settings.h"
#include "window/window_ops.h"
#include "queries/service_log.h"
#include "queries/tick_rows.h"

namespace tenlevel {

// Fills `list` from a real-time tick reply: records are ","-separated, fields "|"-separated. A
// reply without "," is one record when it holds a "|" and at least 7 fields; otherwise records
// with at least 6 fields become rows. `code` is what the per-row quote lookups receive (they may
// rewrite it). Rows appear one by one under `ticket`; see FillTickRows. Returns the number of rows
// added. Blocking; from a worker.
int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list, std::string_view reply,
              std::string& code, const Settings& settings);
// The same with the rows' quotes from `quotes` in place of the public endpoint.
int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list, std::string_view reply,
              std::string& code, RowQuotes& quotes);

// The worker: clears 超级列表框_逐笔 before sending, reads 编辑框2, POSTs "&zb=CODE&key=KEY", shows
// the raw reply in 编辑框1, reads 编辑框2 again for the lookups and fills the list. A newer tick
// query supersedes this one: its rows stop at once and nothing of it is shown afterwards.
// Returns (and reports) how the query ended; a reply without a row is a failure.
QueryReport QueryTicks(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
