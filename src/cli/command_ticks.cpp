#include "cli/commands.h"
#include "queries/ticks.h"

namespace tenlevel {

CliCommand TicksCommand() {
  return CliCommand{"ticks", "[CODE]", "the latest trades, tick by tick", 1, [](CommandRun& run) {
                      std::string code = SeedCode(run);
                      run.window.ResetTouched();
                      QueryReport report = QueryTicks(run.window, run.settings);
                      return QueryOutcome(report, run.settings, {{"zb", code}},
                                          {Control::超级列表框_逐笔, Control::编辑框1});
                    }};
}

}  // namespace tenlevel
