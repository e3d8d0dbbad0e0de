/*
 * Turns a big-order reply into numbered list rows and shows them in 超级列表框_大单. BigOrderRows does
 * the pure conversion, ShowBigOrders replaces the list in one window step, and QueryBigOrders runs
 * the whole request, dropping a superseded reply through the run's ticket.
 */
#include "queries/big_orders.h"

#include "queries/query_run.h"
#include "text/text.h"

namespace tenlevel {

BigOrders BigOrderRows(const FieldLists& records) {
  BigOrders orders;
  orders.hadRecords = !records.empty();
  orders.rows.reserve(records.size());
  for (const std::vector<std::string_view>& fields : records) {
    if (fields.size() < 3) continue;
    BigOrderRow& row = orders.rows.emplace_back();
    // The number is the row count after this row was added, so skipped records leave no gaps: the
    // rows read "1", "2", "3".
    row[0] = IntToText(static_cast<long long>(orders.rows.size()));
    // A three-field record stops at i = 2, leaving cell 4 empty.
    for (size_t i = 0; i < 4 && i < fields.size(); ++i) row[i + 1].assign(fields[i]);
  }
  return orders;
}

BigOrders BigOrderRows(std::string_view reply) { return BigOrderRows(ReadBigOrders(reply)); }

void ShowBigOrders(WindowOps& window, const BigOrders& orders) {
  constexpr Control kList = Control::超级列表框_大单;
  window.Apply([&](WindowOps& w) {
    w.ListClear(kList);
    for (const BigOrderRow& row : orders.rows) {
      int r = w.ListInsertRow(kList);
      // Returning leaves the rest of the rows unfilled.
      if (r < 0) return;  // the window is closing
      for (int column = 0; column < static_cast<int>(row.size()); ++column) {
        w.ListSetCell(kList, r, column, row[column]);
      }
    }
  });
}

bool FillBigOrders(WindowOps& window, std::string_view reply) {
  BigOrders orders = BigOrderRows(reply);
  ShowBigOrders(window, orders);
  return orders.hadRecords;
}

QueryReport QueryBigOrders(WindowOps& window, const Settings& settings) {
  QueryRun run(window, View::kBigOrders);
  const std::string& reply = run.Post(settings, {{"da", run.Code()}});
  const BigOrders orders = BigOrderRows(ReadBigOrders(reply));
  window.ApplyDisplay(run.Ticket(), [&](WindowOps& w) {
    w.SetControlText(Control::编辑框1, reply);
    ShowBigOrders(w, orders);
  });
  // Success needs at least one usable row; records that were all too short count as failure here.
  return run.Finish(!orders.rows.empty());
}

}  // namespace tenlevel
