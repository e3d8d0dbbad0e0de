#include "cli/commands.h"
#include "queries/tick_page.h"

namespace tenlevel {

CliCommand PageCommand() {
  return CliCommand{"page", "[CODE] [PAGE]", "one page of the trades (PAGE defaults to 1)", 2,
                    [](CommandRun& run) {
                      std::string code = SeedCode(run);
                      std::string page = run.args.size() > 1 ? run.args[1] : "1";
                      run.window.SetControlText(Control::页码, page);
                      run.window.ResetTouched();
                      QueryReport report = QueryTickPage(run.window, run.settings);
                      return QueryOutcome(
                          report, run.settings, {{"zb", code}, {"page", page}},
                          {Control::总页数, Control::超级列表框_逐笔1, Control::编辑框1});
                    }};
}

}  // namespace tenlevel
