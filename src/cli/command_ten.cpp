#include "cli/commands.h"
#include "queries/ten_levels.h"

namespace tenlevel {

CliCommand TenCommand() {
  return CliCommand{"ten", "[CODE]", "the ten-level order book", 1, [](CommandRun& run) {
                      std::string code = SeedCode(run);
                      run.window.ResetTouched();
                      QueryReport report = QueryTenLevels(run.window, run.settings);
                      return QueryOutcome(report, run.settings, {{"two", code}}, {});
                    }};
}

}  // namespace tenlevel
