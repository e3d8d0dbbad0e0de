#include "cli/commands.h"
#include "queries/big_orders.h"
#include "queries/service_request.h"

namespace tenlevel {

CliCommand BigCommand() {
  return CliCommand{"big", "[CODE]", "the latest big orders", 1, [](CommandRun& run) {
                      std::string code = SeedCode(run);
                      run.window.ResetTouched();
                      QueryBigOrders(run.window, run.settings);
                      return CommandOutcome{run.settings.serviceUrl,
                                            FormText({{"da", code}}) + "&key=<hidden>",
                                            !run.window.Text(Control::编辑框1).empty(),
                                            {Control::超级列表框_大单, Control::编辑框1},
                                            {},
                                            {}};
                    }};
}

}  // namespace tenlevel
