/*
 * Adds the "page" command: its runner puts the code into the window, writes the page number in GBK
 * into the page control, clears the touched marks, and runs the tick-page query. It reports the
 * result with the code and page as form fields and three controls.
 */
#include <memory>

#include "text/gbk.h"
#include "cli/commands.h"
#include "queries/tick_page.h"

namespace tenlevel {
namespace {

struct PageArgs {
  std::string code = kDefaultCode;
  std::string page = "1";
};

}  // namespace

CliCommand PageCommand() {
  return {"page", "one page of the trades (PAGE defaults to 1)",
          [](CLI::App& command) -> CommandRunner {
            auto args = std::make_shared<PageArgs>();
            AddCodeArgument(command, args->code);
            command.add_option("PAGE", args->page, "the page number (default 1)");
            return [args](CommandRun& run) {
              std::string code = SeedCode(run.window, args->code);
              // The page text is not parsed as a number; it goes into the page control and the
              // "page" field as given.
              std::string page = Utf8ToGbk(args->page);
              run.window.SetControlText(Control::页码, page);
              run.window.ResetTouched();
              QueryReport report = QueryTickPage(run.window, run.settings);
              return QueryOutcome(report, run.settings, {{"zb", code}, {"page", page}},
                                  {Control::总页数, Control::超级列表框_逐笔1, Control::编辑框1});
            };
          }};
}

}  // namespace tenlevel
