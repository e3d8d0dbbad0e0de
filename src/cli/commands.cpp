#include "cli/commands.h"

namespace tenlevel {

const std::vector<CliCommand>& CliCommands() {
  static const std::vector<CliCommand> commands = {TenCommand(), BigCommand(), QueueCommand(),
                                                   TicksCommand(), PageCommand(),
                                                   QuoteCommand(), BatchCommand()};
  return commands;
}

std::string SeedCode(CommandRun& run, size_t argIndex) {
  std::string code = argIndex < run.args.size() ? run.args[argIndex] : "600123";
  run.window.SetControlText(Control::编辑框2, code);
  return code;
}

}  // namespace tenlevel
