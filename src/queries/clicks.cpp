/*
 * Button and tab handlers that start each view's query on a worker. Each lambda holds the window
 * by reference and its own copy of the settings, so the window must outlive every worker it
 * starts. RerunView and RefreshView map a button to the same queries for repeated runs, with
 * RefreshView swapping in the tick refreshes.
 */
#include "queries/clicks.h"

#include "queries/big_orders.h"
#include "queries/order_queue.h"
#include "queries/ten_levels.h"
#include "queries/tick_page.h"
#include "queries/ticks.h"

namespace tenlevel {

void TenLevelsClicked(WindowOps& window, const Settings& settings) {
  window.StartWorker([&window, settings] { QueryTenLevels(window, settings); });
}

void BigOrdersClicked(WindowOps& window, const Settings& settings) {
  window.StartWorker([&window, settings] { QueryBigOrders(window, settings); });
}

void OrderQueueClicked(WindowOps& window, const Settings& settings) {
  window.StartWorker([&window, settings] { QueryOrderQueue(window, settings); });
}

void TicksClicked(WindowOps& window, const Settings& settings) {
  // The tab is switched before the worker starts, so the real-time page is already in view when
  // the rows arrive.
  window.SelectTab(Control::选择夹1, 0);
  window.StartWorker([&window, settings] { QueryTicks(window, settings); });
}

void TickPageClicked(WindowOps& window, const Settings& settings) {
  window.StartWorker([&window, settings] { QueryTickPage(window, settings); });
}

void RerunView(WindowOps& window, const Settings& settings, Control button) {
  switch (button) {
    case Control::按钮2:
      return TenLevelsClicked(window, settings);
    case Control::按钮1:
      return BigOrdersClicked(window, settings);
    case Control::按钮3:
      // Unlike TicksClicked, no tab is selected here, so the tick page stays in view.
      window.StartWorker([&window, settings] { QueryTicks(window, settings); });
      return;
    case Control::按钮4:
      return OrderQueueClicked(window, settings);
    case Control::按钮6:
      return TickPageClicked(window, settings);
    default:
      return;
  }
}

void RefreshView(WindowOps& window, const Settings& settings, Control button) {
  switch (button) {
    case Control::按钮3:
      window.StartWorker([&window, settings] { RefreshTicks(window, settings); });
      return;
    case Control::按钮6:
      window.StartWorker([&window, settings] { RefreshTickPage(window, settings); });
      return;
    default:
      // Any button other than 按钮3 and 按钮6 is handed to RerunView, which ignores unknown controls.
      return RerunView(window, settings, button);
  }
}

void TickTabChanged(WindowOps& window, const Settings& settings) {
  // Only a switch to page 1 starts a query; page 0 starts nothing.
  if (window.GetSelectedTab(Control::选择夹1) == 1) TickPageClicked(window, settings);
}

}  // namespace tenlevel
