#pragma once
// What the window's buttons and tab switch start. Each handler returns at once; the query runs on
// a worker started through the window operations. `settings` is copied into the worker.

#include "app/settings.h"
#include "app/window_ops.h"

namespace tenlevel {

// "十档数据": starts QueryTenLevels.
void TenLevelsClicked(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
