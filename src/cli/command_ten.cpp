#include "cli/commands.h"
#include "queries/service_request.h"
#include "queries/ten_levels.h"

namespace tenlevel {

CliCommand TenCommand() {
  return CliCommand{"ten", "[CODE]", "the ten-level order book", 1, [](CommandRun& run) {
                      std::string code = SeedCode(run);
                      run.window.ResetTouched();
                      QueryTenLevels(run.window, run.settings);
                      return CommandOutcome{run.settings.serviceUrl,
                                            FormText({{"two", code}}) + "&key=<hidden>",
                                            !run.window.Text(Control::编辑框1).empty(),
                                            {}};
                    }};
}

}  // namespace tenlevel
