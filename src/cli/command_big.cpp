#include "cli/commands.h"
#include "queries/big_orders.h"

namespace tenlevel {

CliCommand BigCommand() {
  return CliCommand{"big", "[CODE]", "the latest big orders", 1, [](CommandRun& run) {
                      std::string code = SeedCode(run);
                      run.window.ResetTouched();
                      QueryReport report = QueryBigOrders(run.window, run.settings);
                      return QueryOutcome(report, run.settings, {{"da", code}},
                                          {Control::超级列表框_大单, Control::编辑框1});
                    }};
}

}  // namespace tenlevel
