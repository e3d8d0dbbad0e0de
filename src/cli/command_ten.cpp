/*
 * Defines the ten command. It seeds CODE into 编辑框2 as GBK and clears the touched marks, so only
 * the query's own writes count. It then runs QueryTenLevels and reports the result with "two" as
 * the code's form field.
 */
#include <memory>

#include "cli/commands.h"
#include "queries/ten_levels.h"

namespace tenlevel {

CliCommand TenCommand() {
  return {"ten", "the ten-level order book", [](CLI::App& command) -> CommandRunner {
            auto code = std::make_shared<std::string>(kDefaultCode);
            AddCodeArgument(command, *code);
            return [code](CommandRun& run) {
              std::string sent = SeedCode(run.window, *code);
              run.window.ResetTouched();
              QueryReport report = QueryTenLevels(run.window, run.settings);
              // The empty control list means every control the query touched is rendered.
              return QueryOutcome(report, run.settings, {{"two", sent}}, {});
            };
          }};
}

}  // namespace tenlevel
