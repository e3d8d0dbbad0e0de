/*
 * Parses a terminal command line with CLI11, using one subcommand per entry of CliCommands(); each
 * entry declares its own options and hands back a runner. RunCli then reads the settings, applies
 * the web settings, runs the chosen command against an in-memory window and prints either one JSON
 * object or the written controls as text. Leftover arguments are caught after parsing and reported
 * in the program's own words. The exit code separates a shown reply (0), a failed or empty reply
 * (1) and a usage problem (2).
 */
#include "cli/cli.h"

#include <algorithm>
#include <utility>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/snapshot.h"
#include "program/program_options.h"
#include "queries/service_log.h"
#include "text/gbk.h"
#include "web/web_request.h"
#include "window/window_model.h"

namespace tenlevel {
namespace {

const char* const kProgram = "tenlevel-cli";

const char* const kDescription =
    "The stock-market data service in the terminal: each command runs one query, as the window\n"
    "does, and prints what it shows. CODE defaults to 600123; quotes without codes asks for the\n"
    "built-in list. 'tenlevel-cli COMMAND --help' tells a command's arguments.\n"
    "Colours are used when stdout is a terminal and NO_COLOR is unset.";

const char* const kExitStatus =
    "  0  the reply was shown\n"
    "  1  no reply arrived, its HTTP status was not 2xx, or it held nothing to show\n"
    "  2  usage error: a command line or a setting that can't be used\n";

// What a command line asked for once parsed.
struct CliLine {
  bool json = false;
  bool noColor = false;
  std::string configFile;
  const CliCommand* command = nullptr;
  CommandRunner run;
};

// The line's arguments that no option or argument took, as a usage error; nullopt when none is
// left. Today's texts: "unknown option X", "unknown command X", "too many arguments for CMD",
// "CMD: unknown argument X".
std::optional<std::string> ExtrasError(const CLI::App& app, const std::vector<std::string>& args,
                                       const CliCommand* command) {
  // With recursion, the extras left by the subcommand are included, so one list covers the whole
  // line.
  std::vector<std::string> extras = app.remaining(true);
  if (extras.empty()) return std::nullopt;
  const std::string& first = extras.front();
  // A lone "-" counts as a word, not as an option.
  const bool option = first.starts_with("-") && first.size() > 1;
  // CLI11 keeps the extras of the whole line together; one before the command is the program's.
  const auto at = std::find(args.begin(), args.end(), first);
  // An extra placed before the command's name, or on a line with no command, belongs to the
  // program: "--foo quotes" reports "unknown option --foo", while "quotes --foo" reports "quotes:
  // unknown argument --foo".
  if (command == nullptr || at < std::find(args.begin(), args.end(), command->name)) {
    return (option ? "unknown option " : "unknown command ") + first;
  }
  if (option) return command->name + ": unknown argument " + first;
  return "too many arguments for " + command->name;
}

// Parses `args` into `line`; nullopt when the command runs, else the exit code, with the help,
// the version or the error printed.
std::optional<int> ParseLine(const std::vector<std::string>& args, CliLine& line, std::ostream& out,
                             std::ostream& err) {
  CLI::App app(kDescription, kProgram);
  app.add_flag("--json", line.json,
               "Print one JSON object: what was sent and every control the command wrote to, the "
               "raw reply in 编辑框1 included");
  app.add_flag("--no-color", line.noColor, "No colours, even on a terminal");
  // Zero subcommands are allowed so that --help and --version work on their own; a missing command
  // is reported after parsing.
  app.require_subcommand(0, 1);
  // Unknown arguments are kept instead of failing the parse, so that ExtrasError can word the
  // message.
  app.allow_extras();
  std::vector<std::pair<CLI::App*, CommandRunner>> runners;
  for (const CliCommand& command : CliCommands()) {
    CLI::App* sub = app.add_subcommand(command.name, command.summary);
    sub->allow_extras();
    sub->fallthrough();  // --json and --no-color may follow the command too
    // declare registers the command's options on its subcommand and returns the runner bound to
    // those options.
    runners.emplace_back(sub, command.declare(*sub));
  }
  // After the subcommands, which would inherit it: their help stays short.
  AddProgramOptions(app, line.configFile, kExitStatus);
  app.get_formatter()->column_width(24);

  if (auto exit = ParseProgramLine(app, args, out, err)) return exit;
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  // Maps the chosen subcommand back to its command by position, because runners was filled in
  // CliCommands() order.
  for (size_t i = 0; i < runners.size() && !chosen.empty(); ++i) {
    if (runners[i].first == chosen[0]) {
      line.command = &CliCommands()[i];
      line.run = std::move(runners[i].second);
    }
  }
  if (auto problem = ExtrasError(app, args, line.command)) {
    // Errors about the command's own arguments point to that command's help; unknown options or
    // commands point to the program's help.
    const bool own = line.command != nullptr && !problem->starts_with("unknown ");
    err << kProgram << ": " << *problem << "\nRun '" << kProgram
        << (own ? " " + line.command->name : "") << " --help' for more information.\n";
    return kUsageExit;
  }
  if (line.command == nullptr) {
    err << kProgram << ": a command is required\n\n" << app.help();
    return kUsageExit;
  }
  return std::nullopt;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const Settings& settings,
           const CliOptions& options, std::ostream& out, std::ostream& err) {
  return RunCli(
      args,
      [&settings](const std::string&) {
        // The fixed settings with an empty second member; whatever --config names is ignored.
        return SettingsLoad{settings, {}};
      },
      options, out, err);
}

int RunCli(const std::vector<std::string>& args, const SettingsReader& readSettings,
           const CliOptions& options, std::ostream& out, std::ostream& err) {
  CliLine line;
  if (auto exit = ParseLine(args, line, out, err)) return *exit;
  const SettingsLoad load = readSettings(line.configFile);
  // A settings error ends the run as a usage error before any command runs.
  if (ReportSettings(load, kProgram, err)) return kUsageExit;
  const Settings& settings = load.settings;
  const bool json = line.json;
  // Colour is off when the flag or NO_COLOR asks for it, or when stdout is not a terminal, such as
  // a pipe or a file.
  const bool noColor = line.noColor || options.noColorEnv || !options.stdoutIsTerminal;
  const CliCommand* command = line.command;

  ApplyWebSettings(settings);
  MemoryWindow window;
  if (options.stderrIsTerminal) {
    // One line, rewritten in place while a list fills, and erased when the fill is through.
    window.SetProgressHandler([&err](Control, int done, int total, ListFill) {
      if (done < total) {
        err << "\r" << done << "/" << total << " rows" << std::flush;
      } else {
        err << "\r\x1b[K" << std::flush;
      }
    });
  }
  // With --json no stdout stream is handed to the command, and stderr is handed over a second time
  // only when it is a terminal.
  CommandRun run{window,
                 settings,
                 json ? nullptr : &out,
                 !json && !noColor,
                 options.stderrIsTerminal ? &err : nullptr,
                 &err};
  CommandOutcome outcome = line.run(run);
  // A usage error found by the command exits with 2 before anything is printed.
  if (!outcome.usageError.empty()) {
    err << kProgram << ": " << command->name << ": " << outcome.usageError << "\n";
    return kUsageExit;
  }
  // The command's own list of controls wins; when it names none, every control written during the
  // run is shown.
  std::vector<Control> controls = outcome.shown.empty() ? window.Touched() : outcome.shown;

  if (json) {
    // status is null when no HTTP status arrived (0 or less), and error is null on success; keys
    // from outcome.extra are added last and replace any key of the same name.
    Json result = {{"command", command->name},
                   {"url", ShownServiceUrl(outcome.url)},
                   {"body", GbkJson(outcome.body)},
                   {"ok", outcome.ok},
                   {"status", outcome.status > 0 ? Json(outcome.status) : Json(nullptr)},
                   {"error", outcome.ok ? Json(nullptr) : GbkJson(outcome.error)},
                   {"controls", ControlsJson(window, controls)}};
    for (auto& [key, value] : outcome.extra.items()) result[key] = std::move(value);
    out << JsonLine(result) << "\n";
  } else {
    std::erase(controls, Control::编辑框1);  // the raw reply is for --json
    RenderHuman(window, controls, !noColor, out);
    out << outcome.extraText;
  }
  // The result is printed first even on failure; a command's own one-line error then stands in for
  // the per-request lines.
  if (!outcome.ok && !outcome.errorLine.empty()) {
    err << kProgram << ": " << command->name << ": " << outcome.errorLine << "\n";
    return 1;
  }
  if (!outcome.ok) {
    // With no recorded failures, the outcome's own URL and error make a single line; each error is
    // converted from GBK before printing.
    if (outcome.failures.empty()) outcome.failures.push_back({outcome.url, outcome.error});
    for (const RequestFailure& failure : outcome.failures) {
      err << kProgram << ": " << command->name << ": " << ShownServiceUrl(failure.url) << ": "
          << GbkToUtf8(failure.error) << "\n";
    }
    return 1;
  }
  return 0;
}

}  // namespace tenlevel
