#include <memory>

#include "cli/commands.h"
#include "queries/order_queue.h"

namespace tenlevel {

CliCommand QueueCommand() {
  return {
      "queue", "the order queue at the best ask and bid", [](CLI::App& command) -> CommandRunner {
        auto code = std::make_shared<std::string>(kDefaultCode);
        AddCodeArgument(command, *code);
        return [code](CommandRun& run) {
          std::string sent = SeedCode(run.window, *code);
          run.window.ResetTouched();
          QueryReport report = QueryOrderQueue(run.window, run.settings);
          // Both sides always, ask above bid as in the window: a label that no usable section
          // wrote keeps its text, and the "卖"/"买" row titles tell the sides apart.
          return QueryOutcome(report, run.settings, {{"wt", sent}},
                              {Control::标签_卖一2, Control::标签_卖一,
                               Control::超级编辑框_卖一五十, Control::标签_卖一4,
                               Control::标签_买一, Control::超级编辑框_买一五十, Control::编辑框1});
        };
      }};
}

}  // namespace tenlevel
