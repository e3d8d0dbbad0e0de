#pragma once
// The big orders: request "&da=CODE", raw reply into 编辑框1, and one row per large trade in
// 超级列表框_大单 (running number, time, price, lots, buy/sell nature).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "queries/service_log.h"
#include "replies/field_lists.h"
#include "settings/settings.h"
#include "window/window_ops.h"

namespace tenlevel {

// The five cells of one list row: the running number, then fields 1 to 4 as received.
using BigOrderRow = std::array<std::string, 5>;

struct BigOrders {
  bool hadRecords = false;        // the reply held at least one record, usable or not
  std::vector<BigOrderRow> rows;  // the usable records, numbered from "1" in reply order
};

// The rows of a reply's records (ReadBigOrders): a record of fewer than 3 fields is skipped and
// takes no number; a record of exactly 3 fields gets an empty fourth cell; fields after the fourth
// are dropped. Pure; thread-safe.
BigOrders BigOrderRows(const FieldLists& records);
// The same for a reply text.
BigOrders BigOrderRows(std::string_view reply);

// Replaces the list's rows with `orders.rows` in one window step.
void ShowBigOrders(WindowOps& window, const BigOrders& orders);

// Clears 超级列表框_大单 and refills it from `reply` in one window step. Returns true when the
// reply held at least one record (whether or not any row was added), false when it held none.
bool FillBigOrders(WindowOps& window, std::string_view reply);

// The worker: reads 编辑框2, POSTs "&da=CODE&key=KEY", then shows the raw reply and the rows in
// one step. A newer big-order query supersedes this one: a superseded reply is dropped. Returns
// (and reports) how the query ended; a reply without a row is a failure.
QueryReport QueryBigOrders(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
