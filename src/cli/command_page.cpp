#include "cli/commands.h"
#include "queries/service_request.h"
#include "queries/tick_page.h"

namespace tenlevel {

CliCommand PageCommand() {
  return CliCommand{"page", "[CODE] [PAGE]", "one page of the trades (PAGE defaults to 1)", 2,
                    [](CommandRun& run) {
                      std::string code = SeedCode(run);
                      std::string page = run.args.size() > 1 ? run.args[1] : "1";
                      run.window.SetControlText(Control::页码, page);
                      run.window.ResetTouched();
                      QueryTickPage(run.window, run.settings);
                      return CommandOutcome{
                          run.settings.serviceUrl,
                          FormText({{"zb", code}, {"page", page}}) + "&key=<hidden>",
                          !run.window.Text(Control::编辑框1).empty(),
                          {Control::总页数, Control::超级列表框_逐笔1, Control::编辑框1},
                          {},
                          {}};
                    }};
}

}  // namespace tenlevel
