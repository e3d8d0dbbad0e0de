// tenlevel-cli batch [--codes FILE] [--seconds N]: the window's batch test as a load and health
// check of a data service. Report lines are printed as they come; Ctrl-C, SIGTERM or the time
// limit stops the run cleanly, and a summary follows.

#include <signal.h>

#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

#include "text/gbk.h"
#include "text/text.h"
#include "batch/batch_test.h"
#include "cli/batch_tally.h"
#include "cli/code_file.h"
#include "cli/commands.h"
#include "program/program_options.h"
#include "queries/service_request.h"

namespace tenlevel {
namespace {

constexpr size_t kMaxBatchCodes = 1000;  // one worker thread per code
constexpr long long kMaxBatchSeconds = 366LL * 24 * 3600;
constexpr long kBatchSliceNanos = 100'000'000;  // a signal and the time limit are seen within this

struct BatchArgs {
  std::string codesFile;  // empty: the built-in codes (the initial text of 编辑框3)
  long long seconds = 0;  // 0: until Ctrl-C
};

// The code file as 编辑框3 text: its lines as GBK lines joined by "\r\n".
std::optional<std::string> ReadBatchCodes(const std::string& path, std::string& error) {
  std::optional<std::vector<std::string>> lines = ReadCodeFileLines(path, error);
  if (!lines) return std::nullopt;
  if (lines->empty() || lines->size() > kMaxBatchCodes) {
    error = path + " must hold 1 to " + std::to_string(kMaxBatchCodes) + " codes, one per line";
    return std::nullopt;
  }
  std::string text;
  for (const std::string& line : *lines) text += line + "\r\n";
  return text;
}

// What the workers report to: counts, and the live output while it is open. Shared with the
// observer, so a late report after the command has returned finds it closed instead of gone.
struct Sink {
  std::mutex mutex;
  std::ostream* live = nullptr;
  BatchTally tally;

  void Report(const BatchReply& reply) {
    tally.Add(reply.usable, reply.latency);
    std::lock_guard lock(mutex);
    if (live == nullptr || !reply.usable) return;
    std::string_view line = reply.line;
    if (line.ends_with("\r\n")) line.remove_suffix(2);
    *live << GbkToUtf8(line) << '\n' << std::flush;
  }
  void Close() {
    std::lock_guard lock(mutex);
    live = nullptr;
  }
};

// Waits until a signal of `ending` (SIGINT, SIGTERM) arrives for this thread or `seconds` (0: no
// limit) have passed, clearing 编辑框1 as it goes: the lines are printed by the sink and need not
// pile up in memory. The signals are blocked by the caller, so they stay pending until taken here.
void WaitForEnd(MemoryWindow& window, long long seconds, const sigset_t& ending) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    timespec slice{0, kBatchSliceNanos};
    if (seconds > 0) {
      auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds(0)) return;
      slice.tv_nsec = std::min<long>(kBatchSliceNanos, static_cast<long>(left.count()));
    }
    if (sigtimedwait(&ending, nullptr, &slice) > 0) return;
    window.SetControlText(Control::编辑框1, "");
  }
}

CommandOutcome RunBatch(CommandRun& run, const BatchArgs& args) {
  CommandOutcome outcome;
  outcome.url = run.settings.serviceUrl;
  outcome.body = FormText({{"two", "CODE"}}) + "&key=<hidden>";
  std::string error;
  if (!args.codesFile.empty()) {
    auto codes = ReadBatchCodes(args.codesFile, error);
    if (!codes) {
      outcome.usageError = error;
      return outcome;
    }
    run.window.SetControlText(Control::编辑框3, *codes);
  }

  auto sink = std::make_shared<Sink>();
  sink->live = run.live;
  SetBatchObserver([sink](const BatchReply& reply) { sink->Report(reply); });
  // Blocked before the pool starts, so that every worker inherits the mask and Ctrl-C or SIGTERM
  // (a service manager's stop) reaches only the wait below.
  sigset_t ending, previous;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, &previous);

  auto started = std::chrono::steady_clock::now();
  BatchTestClicked(run.window, run.settings);
  WaitForEnd(run.window, args.seconds, ending);
  StopBatch();
  auto elapsed = std::chrono::steady_clock::now() - started;

  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  SetBatchObserver({});
  sink->Close();
  run.window.ResetTouched();  // the lines went out as they came; no control is shown

  BatchSummary summary = sink->tally.Summarise(elapsed);
  outcome.ok = summary.usable > 0;
  if (!outcome.ok)
    outcome.error = "no usable reply in " + std::to_string(summary.requests) + " requests";
  outcome.extraText = SummaryText(summary);
  outcome.extra["batch"] = SummaryJson(summary);
  return outcome;
}

}  // namespace

CliCommand BatchCommand() {
  return {"batch", "the batch test until Ctrl-C or N seconds, then a summary",
          [](CLI::App& command) -> CommandRunner {
            auto args = std::make_shared<BatchArgs>();
            command.add_option("--codes", args->codesFile,
                               "the codes to query, from FILE (UTF-8, one a line; default: the "
                               "built-in list)")
                ->type_name("FILE");
            AddStopAfterOption(command, kMaxBatchSeconds, args->seconds);
            return [args](CommandRun& run) { return RunBatch(run, *args); };
          }};
}

}  // namespace tenlevel
