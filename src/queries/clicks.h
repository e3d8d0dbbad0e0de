#pragma once
// What the window's buttons and tab switch start. Each handler returns at once; the query runs on
// a worker started through the window operations. `settings` is copied into the worker.

#include "settings/settings.h"
#include "window/window_ops.h"

namespace tenlevel {

// "十档数据": starts QueryTenLevels.
void TenLevelsClicked(WindowOps& window, const Settings& settings);

// "大单数据": starts QueryBigOrders.
void BigOrdersClicked(WindowOps& window, const Settings& settings);

// "委托数据": starts QueryOrderQueue.
void OrderQueueClicked(WindowOps& window, const Settings& settings);

// "逐笔数据": shows tab 0 of 选择夹1 ("实时逐笔数据", which starts nothing) and starts QueryTicks.
void TicksClicked(WindowOps& window, const Settings& settings);

// "查看": starts QueryTickPage.
void TickPageClicked(WindowOps& window, const Settings& settings);

// Starts the query of the view that `button` (按钮2, 按钮1, 按钮3, 按钮4 or 按钮6) stands for, as
// its click would, but without showing a tab page: re-running the real-time ticks leaves the tick
// page in view. Other controls start nothing.
void RerunView(WindowOps& window, const Settings& settings, Control button);

// Starts the live refresh of the view that `button` stands for: the two tick lists through
// RefreshTicks and RefreshTickPage (their rows stay until the new ones replace them in one step),
// the other views as RerunView does. Other controls start nothing.
void RefreshView(WindowOps& window, const Settings& settings, Control button);

// 选择夹1 switched pages: page 1 ("分页逐笔数据") starts QueryTickPage, page 0 nothing.
void TickTabChanged(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
