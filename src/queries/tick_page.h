#pragma once
// The paged tick list: request "&zb=CODE&page=PAGE", raw reply into 编辑框1, the page count into
// 总页数 and one row per trade in 超级列表框_逐笔1, built like the real-time rows.

#include <string>
#include <string_view>

#include "settings/settings.h"
#include "window/window_ops.h"
#include "queries/service_log.h"
#include "queries/tick_rows.h"

namespace tenlevel {

// Fills `list` and 总页数 from a tick page reply "COUNT^^record/record/...". A reply without "/"
// changes nothing. Otherwise 总页数 becomes "总页数：" + the text before the first "^^" + " 页"
// (before any row), and every "/"-separated record with at least 6 "|"-fields becomes a row, its
// fields one place further on than a real-time record's; numbering starts at 1 on every page.
// `code` as in FillTicks. Returns false when the reply holds no "/" (nothing shown). Blocking; from
// a worker.
bool FillTickPage(WindowOps& window, const DisplayTicket& ticket, Control list,
                  std::string_view reply, std::string& code, const Settings& settings);
// The same with the rows' quotes from `quotes` in place of the public endpoint.
bool FillTickPage(WindowOps& window, const DisplayTicket& ticket, Control list,
                  std::string_view reply, std::string& code, RowQuotes& quotes);

// The worker: clears 超级列表框_逐笔1 before sending, reads 编辑框2 and 页码, POSTs
// "&zb=CODE&page=PAGE&key=KEY" (both values percent-encoded), shows the raw reply in 编辑框1, reads
// 编辑框2 again for the lookups and fills the list. A newer page query supersedes this one.
// Returns (and reports) how the query ended; a reply without "/" is a failure.
QueryReport QueryTickPage(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
