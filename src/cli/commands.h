#pragma once
// The terminal client's commands. Each runs the same query routine as the window, against an
// in-memory window, and says what it sent and whether a usable reply arrived.
//
// A command is a CLI11 subcommand: it declares its arguments and options, and CLI11 parses them
// (and writes its --help). Adding a command is a command_NAME.cpp that returns a CliCommand and
// one line in CliCommands(); adding an option is one line in the command's `declare`.

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/json_text.h"
#include "queries/service_log.h"
#include "queries/service_request.h"
#include "settings/settings.h"
#include "window/memory_window.h"

namespace tenlevel {

struct CommandRun {
  MemoryWindow& window;
  const Settings& settings;
  // Where a long-running command prints lines as they come; null when the output must stay one
  // JSON object.
  std::ostream* live = nullptr;
  // The human output may use ANSI colours (stdout is a terminal, NO_COLOR and --no-color unset).
  bool colour = false;
  // Where a long-running command may keep one progress line up to date; null unless stderr is a
  // terminal.
  std::ostream* progress = nullptr;
  // Where a command prints a line of note as it happens, such as what it did before its work
  // began (stderr); null: nowhere.
  std::ostream* notes = nullptr;
};

// One failed request of a command that sends several.
struct RequestFailure {
  std::string url;    // may hold credentials: printed through ShownServiceUrl
  std::string error;  // GBK
};

struct CommandOutcome {
  std::string url;             // where the request went
  std::string body;            // the form body with the key shown as "<hidden>"
  bool ok = false;             // a reply arrived that the command could show
  std::vector<Control> shown;  // controls to render, in order (empty: every touched control)
  // HTTP status of the reply; 0 when none arrived.
  long status = 0;
  // When not ok: what went wrong (GBK), e.g. "HTTP 403: 错误：密钥无效" or "connection refused".
  std::string error{};
  // Extra top-level members of the --json object, e.g. "quote".
  Json extra = Json::object();
  // Extra human-readable lines printed after the controls (UTF-8).
  std::string extraText;
  // When not ok and not empty: every failed request, one stderr line each (instead of the line of
  // `url` and `error`; `error` still goes into --json).
  std::vector<RequestFailure> failures{};
  // When not empty, the arguments were not usable (UTF-8): this is printed on stderr and the exit
  // code is 2.
  std::string usageError{};
  // When not ok and not empty: the one stderr line after "tenlevel-cli: COMMAND: " (UTF-8), for a
  // failure that is not a request's, such as a file that cannot be written.
  std::string errorLine{};
};

// Runs a command with the values its subcommand parsed.
using CommandRunner = std::function<CommandOutcome(CommandRun&)>;

struct CliCommand {
  std::string name;
  std::string summary;  // one line for --help
  // Declares the command's arguments and options on its subcommand and returns the routine that
  // runs it with the values parsed into them. Called once per command line, before the parse.
  std::function<CommandRunner(CLI::App& command)> declare;
};

// Every command, in help order.
const std::vector<CliCommand>& CliCommands();

// The commands' building blocks.
CliCommand TenCommand();
CliCommand BigCommand();
CliCommand QueueCommand();
CliCommand TicksCommand();
CliCommand PageCommand();
CliCommand QuoteCommand();
CliCommand BatchCommand();
CliCommand QuotesCommand();
CliCommand DayCommand();
CliCommand RecordCommand();

// The code a command asks for when none is given.
inline constexpr const char* kDefaultCode = "600123";

// Declares the optional CODE argument of `command`, stored into `code` (UTF-8), which keeps its
// value (kDefaultCode) when none is given.
void AddCodeArgument(CLI::App& command, std::string& code);

// Declares --seconds N (1 to `max`) of a command that otherwise runs until Ctrl-C or SIGTERM; the
// value goes to `seconds`, which must outlive the parse and keeps its value when none is given.
void AddStopAfterOption(CLI::App& command, long long max, long long& seconds);

// Writes `code` (UTF-8) into 编辑框2 as GBK and returns it as GBK.
std::string SeedCode(MemoryWindow& window, const std::string& code);

// The outcome of a service query that ended as `report`: `fields` are the body's fields (the key
// is shown as "<hidden>"), `shown` the controls to render.
CommandOutcome QueryOutcome(const QueryReport& report, const Settings& settings,
                            const FormFields& fields, std::vector<Control> shown);

// The failure of `report` for the terminal (GBK): the transport or status phrase and the
// service's text, joined by ": "; "cancelled"; "nothing to show" for an empty 2xx reply.
std::string CommandErrorText(const QueryReport& report);

}  // namespace tenlevel
