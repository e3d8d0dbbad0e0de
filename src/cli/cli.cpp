#include "cli/cli.h"

#include <algorithm>

#include "app/gbk.h"
#include "app/window_model.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/snapshot.h"
#include "queries/service_log.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

void Usage(std::ostream& out) {
  out << "usage: tenlevel-cli [--json] [--no-color] COMMAND [ARGS]\n\ncommands:\n";
  size_t width = 0;
  for (const auto& command : CliCommands()) {
    width = std::max(width, command.name.size() + 1 + command.arguments.size());
  }
  for (const auto& command : CliCommands()) {
    std::string left = command.name + " " + command.arguments;
    out << "  " << left << std::string(width + 2 - left.size(), ' ') << command.summary << '\n';
  }
  out << "\nCODE defaults to 600123; quotes without codes asks for the built-in list.\n--json "
         "prints one JSON object with every control the command wrote to (the raw reply in\n"
         "编辑框1 included). Colours are used when stdout is a terminal and NO_COLOR is unset.\n\n"
         "exit codes: 0 the reply was shown, 1 the request failed or the "
         "reply could not be shown, 2 usage error\n";
}

const CliCommand* FindCommand(const std::string& name) {
  for (const auto& command : CliCommands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const Settings& settings,
           const CliOptions& options, std::ostream& out, std::ostream& err) {
  bool json = false;
  bool noColor = options.noColorEnv || !options.stdoutIsTerminal;
  size_t i = 0;
  for (; i < args.size() && args[i].starts_with("--"); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--no-color") {
      noColor = true;
    } else if (args[i] == "--help") {
      Usage(out);
      return 0;
    } else {
      err << "tenlevel-cli: unknown option " << args[i] << "\n";
      Usage(err);
      return 2;
    }
  }
  if (i == args.size()) {
    Usage(err);
    return 2;
  }
  const CliCommand* command = FindCommand(args[i]);
  if (command == nullptr) {
    err << "tenlevel-cli: unknown command " << args[i] << "\n";
    Usage(err);
    return 2;
  }
  std::vector<std::string> commandArgs;
  for (++i; i < args.size(); ++i) commandArgs.push_back(Utf8ToGbk(args[i]));
  if (commandArgs.size() > command->maxArgs) {
    err << "tenlevel-cli: too many arguments for " << command->name << "\n";
    return 2;
  }

  ApplyWebSettings(settings);
  MemoryWindow window;
  if (options.stderrIsTerminal) {
    // One line, rewritten in place while a list fills, and erased when the fill is through.
    window.SetProgressHandler([&err](Control, int done, int total) {
      if (done < total) {
        err << "\r" << done << "/" << total << " rows" << std::flush;
      } else {
        err << "\r\x1b[K" << std::flush;
      }
    });
  }
  CommandRun run{window,
                 settings,
                 std::move(commandArgs),
                 json ? nullptr : &out,
                 !json && !noColor,
                 options.stderrIsTerminal ? &err : nullptr};
  CommandOutcome outcome = command->run(run);
  if (!outcome.usageError.empty()) {
    err << "tenlevel-cli: " << command->name << ": " << outcome.usageError << "\n";
    return 2;
  }
  std::vector<Control> controls = outcome.shown.empty() ? window.Touched() : outcome.shown;

  if (json) {
    out << "{\"command\": " << JsonString(command->name)
        << ", \"url\": " << JsonString(ShownServiceUrl(outcome.url))
        << ", \"body\": " << JsonGbkString(outcome.body)
        << ", \"ok\": " << (outcome.ok ? "true" : "false")
        << ", \"status\": " << (outcome.status > 0 ? std::to_string(outcome.status) : "null")
        << ", \"error\": " << (outcome.ok ? "null" : JsonGbkString(outcome.error))
        << ", \"controls\": " << ControlsJson(window, controls)
        << (outcome.extraJson.empty() ? "" : ", " + outcome.extraJson) << "}\n";
  } else {
    std::erase(controls, Control::编辑框1);  // the raw reply is for --json
    RenderHuman(window, controls, !noColor, out);
    out << outcome.extraText;
  }
  if (!outcome.ok && !outcome.errorLine.empty()) {
    err << "tenlevel-cli: " << command->name << ": " << outcome.errorLine << "\n";
    return 1;
  }
  if (!outcome.ok) {
    if (outcome.failures.empty()) outcome.failures.push_back({outcome.url, outcome.error});
    for (const RequestFailure& failure : outcome.failures) {
      err << "tenlevel-cli: " << command->name << ": " << ShownServiceUrl(failure.url) << ": "
          << GbkToUtf8(failure.error) << "\n";
    }
    return 1;
  }
  return 0;
}

}  // namespace tenlevel
