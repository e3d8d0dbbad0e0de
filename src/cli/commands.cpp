/*
 * Holds the pieces the commands share: the command list in help order, the CODE argument, the
 * --seconds option, seeding the code into the in-memory window, and turning a query report into a
 * CommandOutcome. A command seeds its code, runs its query and then calls QueryOutcome.
 * QueryOutcome fills the error through CommandErrorText only when the query did not end shown.
 */
#include "cli/commands.h"

#include "program/program_options.h"
#include "text/gbk.h"

namespace tenlevel {

const std::vector<CliCommand>& CliCommands() {
  // Built once on the first call, so each command factory runs once and later calls return the
  // same list.
  static const std::vector<CliCommand> commands = {
      TenCommand(), BigCommand(),   QueueCommand(),  TicksCommand(), PageCommand(),
      DayCommand(), QuoteCommand(), QuotesCommand(), BatchCommand(), RecordCommand()};
  return commands;
}

void AddCodeArgument(CLI::App& command, std::string& code) {
  command.add_option("CODE", code, "the stock's six-digit code (default 600123)");
}

void AddStopAfterOption(CLI::App& command, long long max, long long& seconds) {
  AddWholeNumberOption<long long>(
      command, "--seconds", 1, max, [&seconds](long long value) { seconds = value; },
      "stop after N seconds (default: at Ctrl-C)");
}

std::string SeedCode(MemoryWindow& window, const std::string& code) {
  std::string gbk = Utf8ToGbk(code);
  window.SetControlText(Control::编辑框2, gbk);
  return gbk;
}

CommandOutcome QueryOutcome(const QueryReport& report, const Settings& settings,
                            const FormFields& fields, std::vector<Control> shown) {
  CommandOutcome outcome;
  outcome.url = settings.serviceUrl;
  // The body lists only the fields the command passed, and the key appears as the marker, never as
  // its value.
  outcome.body = FormText(fields) + "&key=<hidden>";
  // Only a query that ended shown counts as ok; a cancelled, failed or empty reply gets an error
  // text.
  outcome.ok = report.end == QueryEnd::kShown;
  outcome.shown = std::move(shown);
  outcome.status = report.status;
  if (!outcome.ok) outcome.error = CommandErrorText(report);
  return outcome;
}

std::string CommandErrorText(const QueryReport& report) {
  if (report.end == QueryEnd::kCancelled) return "cancelled";
  std::string text = report.phrase;
  // Example: phrase "HTTP 403" and service text "错误" give "HTTP 403: 错误"; with no phrase, the
  // service text stands alone.
  if (!report.serviceText.empty()) text += (text.empty() ? "" : ": ") + report.serviceText;
  return text.empty() ? "nothing to show" : text;
}

}  // namespace tenlevel
