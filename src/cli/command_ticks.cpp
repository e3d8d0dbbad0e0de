/*
 * Defines the ticks command. It seeds CODE into 编辑框2 as GBK, clears the touched marks and runs
 * QueryTicks. The outcome shows the code sent in the "zb" field.
 */
#include <memory>

#include "cli/commands.h"
#include "queries/ticks.h"

namespace tenlevel {

CliCommand TicksCommand() {
  return {"ticks", "the latest trades, tick by tick", [](CLI::App& command) -> CommandRunner {
            auto code = std::make_shared<std::string>(kDefaultCode);
            AddCodeArgument(command, *code);
            return [code](CommandRun& run) {
              std::string sent = SeedCode(run.window, *code);
              run.window.ResetTouched();
              QueryReport report = QueryTicks(run.window, run.settings);
              // Only the tick list and then 编辑框1 are rendered, in that order, rather than every
              // touched control.
              return QueryOutcome(report, run.settings, {{"zb", sent}},
                                  {Control::超级列表框_逐笔, Control::编辑框1});
            };
          }};
}

}  // namespace tenlevel
