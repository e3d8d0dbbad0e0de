#include "queries/clicks.h"

#include "queries/ten_levels.h"

namespace tenlevel {

void TenLevelsClicked(WindowOps& window, const Settings& settings) {
  window.StartWorker([&window, settings] { QueryTenLevels(window, settings); });
}

}  // namespace tenlevel
