#include "queries/big_orders.h"

#include "text/text.h"
#include "queries/query_run.h"

namespace tenlevel {

BigOrders BigOrderRows(std::string_view reply) {
  BigOrders orders;
  auto records = SplitViews(reply, "|");
  orders.hadRecords = !records.empty();
  orders.rows.reserve(records.size());
  std::vector<std::string_view> fields;
  for (std::string_view record : records) {
    SplitViewsInto(record, ",", fields);
    if (fields.size() < 3) continue;
    BigOrderRow& row = orders.rows.emplace_back();
    row[0] = IntToText(static_cast<long long>(orders.rows.size()));
    for (size_t i = 0; i < 4 && i < fields.size(); ++i) row[i + 1].assign(fields[i]);
  }
  return orders;
}

void ShowBigOrders(WindowOps& window, const BigOrders& orders) {
  constexpr Control kList = Control::超级列表框_大单;
  window.Apply([&](WindowOps& w) {
    w.ListClear(kList);
    for (const BigOrderRow& row : orders.rows) {
      int r = w.ListInsertRow(kList);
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
  BigOrders orders = BigOrderRows(reply);
  window.ApplyDisplay(run.Ticket(), [&](WindowOps& w) {
    w.SetControlText(Control::编辑框1, reply);
    ShowBigOrders(w, orders);
  });
  return run.Finish(!orders.rows.empty());
}

}  // namespace tenlevel
