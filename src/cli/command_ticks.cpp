#include "cli/commands.h"
#include "queries/service_request.h"
#include "queries/ticks.h"

namespace tenlevel {

CliCommand TicksCommand() {
  return CliCommand{"ticks", "[CODE]", "the latest trades, tick by tick", 1, [](CommandRun& run) {
                      std::string code = SeedCode(run);
                      run.window.ResetTouched();
                      QueryTicks(run.window, run.settings);
                      return CommandOutcome{run.settings.serviceUrl,
                                            FormText({{"zb", code}}) + "&key=<hidden>",
                                            !run.window.Text(Control::编辑框1).empty(),
                                            {Control::超级列表框_逐笔, Control::编辑框1},
                                            {},
                                            {}};
                    }};
}

}  // namespace tenlevel
