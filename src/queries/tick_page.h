#pragma once
// The paged tick list: request "&zb=CODE&page=PAGE", raw reply into 编辑框1, the page count into
// 总页数 and one row per trade in 超级列表框_逐笔1, built like the real-time rows.

#include <string>
#include <string_view>

#include "queries/service_log.h"
#include "queries/tick_rows.h"
#include "replies/tick_replies.h"
#include "settings/settings.h"
#include "window/window_ops.h"

namespace tenlevel {

// Shows a read tick page reply in `list` and 总页数. A reply without record changes nothing.
// Otherwise 总页数 becomes "总页数：" + the page count (empty without "^^") + " 页" (before any
// row), and every record with at least 6 fields becomes a row, its fields one place further on than
// a real-time record's; numbering starts at 1 on every page. `code`, `quotes` and `fill` as in
// FillTicks; a kWhole fill changes 总页数 in the step that shows the rows. Returns false when the
// reply holds no record (nothing shown). Blocking; from a worker. `page` is only read.
bool FillTickPage(WindowOps& window, const DisplayTicket& ticket, Control list,
                  const PagedTicks& page, std::string& code, RowQuotes& quotes,
                  ListFill fill = ListFill::kRowByRow);

// The worker: clears 超级列表框_逐笔1 before sending, reads 编辑框2 and 页码, POSTs
// "&zb=CODE&page=PAGE&key=KEY" (both values percent-encoded), shows the raw reply in 编辑框1, reads
// 编辑框2 again for the lookups, reads the reply and renders it. A newer page query supersedes this
// one. Returns (and reports) how the query ended; a reply without "/" is a failure.
QueryReport QueryTickPage(WindowOps& window, const Settings& settings);

// The live refresh's worker for the page: QueryTickPage with the rows and 总页数 kept until the
// new ones are all built, as RefreshTicks does for the real-time list; a reply without "/" leaves
// them in place.
QueryReport RefreshTickPage(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
