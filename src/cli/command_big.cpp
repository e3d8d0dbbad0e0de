/*
 * Adds the "big" command: its runner puts the code into the window, clears the touched marks, runs
 * the big-orders query, and reports it with the code SeedCode returned as the "da" field plus two
 * controls to show.
 */
#include <memory>

#include "cli/commands.h"
#include "queries/big_orders.h"

namespace tenlevel {

CliCommand BigCommand() {
  return {"big", "the latest big orders", [](CLI::App& command) -> CommandRunner {
            auto code = std::make_shared<std::string>(kDefaultCode);
            AddCodeArgument(command, *code);
            return [code](CommandRun& run) {
              std::string sent = SeedCode(run.window, *code);
              run.window.ResetTouched();
              QueryReport report = QueryBigOrders(run.window, run.settings);
              return QueryOutcome(report, run.settings, {{"da", sent}},
                                  {Control::超级列表框_大单, Control::编辑框1});
            };
          }};
}

}  // namespace tenlevel
