// tenlevel-cli record --codes FILE --db PATH [--interval S] [--seconds N]: records the market into
// a database (the recorder of src/record) until Ctrl-C, SIGTERM or N seconds. The round in progress
// finishes and the database is closed cleanly; a second Ctrl-C cuts the round short. Progress goes
// to stderr on one line when it is a terminal; a summary line goes to stdout.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "app/code_suggestions.h"
#include "app/gbk.h"
#include "app/text.h"
#include "cli/code_file.h"
#include "cli/commands.h"
#include "record/recorder.h"

namespace tenlevel {
namespace {

constexpr size_t kMaxCodes = 5000;
constexpr long long kMaxSeconds = 366LL * 24 * 3600;
constexpr double kMinInterval = 1;  // one poll of a code a second at most, as the batch test asks
constexpr double kMaxInterval = 3600;
constexpr long kSliceNanos =
    250'000'000;  // progress, signals and the time limit are seen within this

struct RecordArgs {
  std::string codesFile;  // UTF-8
  std::string dbPath;     // UTF-8
  std::chrono::milliseconds interval = record::kDefaultInterval;
  long long seconds = 0;  // 0: until Ctrl-C
};

std::optional<std::string> ParseArgs(const std::vector<std::string>& args, RecordArgs& parsed) {
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return "missing value after " + args[i];
    const std::string& value = args[i + 1];
    if (args[i] == "--codes") {
      parsed.codesFile = GbkToUtf8(value);  // the arguments arrive as GBK; paths are UTF-8
    } else if (args[i] == "--db") {
      parsed.dbPath = GbkToUtf8(value);
    } else if (args[i] == "--interval") {
      const std::optional<double> seconds = PlainDecimal(value);
      if (!seconds || *seconds < kMinInterval || *seconds > kMaxInterval) {
        return "--interval wants seconds from 1 to 3600";
      }
      parsed.interval = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000));
    } else if (args[i] == "--seconds") {
      const bool digits = !value.empty() && value.size() <= 9 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
      parsed.seconds = digits ? std::stoll(value) : 0;
      if (parsed.seconds <= 0 || parsed.seconds > kMaxSeconds) {
        return "--seconds wants a whole number of seconds from 1 to " + std::to_string(kMaxSeconds);
      }
    } else {
      return "unknown argument " + args[i];
    }
  }
  if (parsed.codesFile.empty() || parsed.dbPath.empty())
    return "--codes FILE and --db PATH are needed";
  return std::nullopt;
}

// The codes of the file, blank lines left out, each six digits (as quotes --codes reads them).
std::optional<std::vector<std::string>> ReadCodes(const std::string& path, std::string& error) {
  std::optional<std::vector<std::string>> lines = ReadCodeFileLines(path, error);
  if (!lines) return std::nullopt;
  std::vector<std::string> codes;
  for (size_t n = 0; n < lines->size(); ++n) {
    std::string code = Trim((*lines)[n]);
    if (code.empty()) continue;
    if (!IsStockCode(code)) {
      error = path + ":" + std::to_string(n + 1) + ": not a six-digit code: " + GbkToUtf8(code);
      return std::nullopt;
    }
    codes.push_back(std::move(code));
  }
  if (codes.empty() || codes.size() > kMaxCodes) {
    error = path + " must hold 1 to " + std::to_string(kMaxCodes) + " codes, one per line";
    return std::nullopt;
  }
  return codes;
}

std::string Megabytes(uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string ProgressText(const record::RecorderStats& stats) {
  return std::to_string(stats.codes) + " codes, " + std::to_string(stats.trades) +
         " trades stored, " + std::to_string(stats.replies) + " replies, " +
         std::to_string(stats.failures) + " failures, " + Megabytes(stats.dbBytes);
}

// Waits for SIGINT or SIGTERM (blocked by the caller, so they stay pending until taken here), the
// end of the recorder or `deadline`; keeps the progress line up to date meanwhile. True on a
// signal.
bool WaitForEnd(record::Recorder& recorder,
                std::optional<std::chrono::steady_clock::time_point> deadline,
                const sigset_t& signals, std::ostream* progress) {
  while (!recorder.Ended()) {
    timespec slice{0, kSliceNanos};
    if (deadline) {
      const auto left = *deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds(0)) return false;
      slice.tv_nsec = std::min<long>(kSliceNanos, static_cast<long>(left.count()));
    }
    const int taken = sigtimedwait(&signals, nullptr, &slice);
    if (taken == SIGINT || taken == SIGTERM) return true;
    if (progress != nullptr) {
      *progress << "\r\x1b[Krecording: " << ProgressText(recorder.Stats()) << std::flush;
    }
  }
  return false;
}

CommandOutcome RunRecord(CommandRun& run) {
  CommandOutcome outcome;
  outcome.url = run.settings.serviceUrl;
  outcome.body = FormText({{"zb", "CODE"}}) + "&key=<hidden>";
  RecordArgs args;
  if (auto problem = ParseArgs(run.args, args)) {
    outcome.usageError = *problem;
    return outcome;
  }
  std::string error;
  auto codes = ReadCodes(args.codesFile, error);
  if (!codes) {
    outcome.usageError = error;
    return outcome;
  }

  // Blocked before the recorder starts its threads, so that every one inherits the mask and the
  // signals reach only the waits below.
  sigset_t signals, previous;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, &previous);

  const auto started = std::chrono::steady_clock::now();
  record::Recorder recorder({std::move(*codes), args.dbPath, args.interval, run.settings});
  if (recorder.Start(error)) {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (args.seconds > 0) deadline = started + std::chrono::seconds(args.seconds);
    WaitForEnd(recorder, deadline, signals, run.progress);
    recorder.Finish();
    // A second signal while the round finishes cuts it short.
    if (WaitForEnd(recorder, std::nullopt, signals, run.progress)) recorder.Stop();
    recorder.Wait();
    error = recorder.Error();
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (run.progress != nullptr) *run.progress << "\r\x1b[K" << std::flush;

  const record::RecorderStats stats = recorder.Stats();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char took[32];
  std::snprintf(took, sizeof took, "%.1f", seconds);
  outcome.extraText = "recorded " + ProgressText(stats) + " in " + std::to_string(stats.rounds) +
                      " rounds, " + took + " s: " + args.dbPath + "\n";
  outcome.extraJson = "\"record\": {\"codes\": " + std::to_string(stats.codes) +
                      ", \"rounds\": " + std::to_string(stats.rounds) +
                      ", \"trades\": " + std::to_string(stats.trades) +
                      ", \"replies\": " + std::to_string(stats.replies) +
                      ", \"failures\": " + std::to_string(stats.failures) +
                      ", \"db_bytes\": " + std::to_string(stats.dbBytes) +
                      ", \"seconds\": " + took + "}";
  if (!error.empty()) {
    outcome.errorLine = error;
    outcome.error = Utf8ToGbk(error);
  } else if (stats.usable == 0 && stats.failures > 0) {
    outcome.error = "no usable reply in " + std::to_string(stats.failures) + " requests";
  } else {
    outcome.ok = true;
  }
  return outcome;
}

}  // namespace

CliCommand RecordCommand() {
  return CliCommand{"record", "--codes FILE --db PATH [--interval S] [--seconds N]",
                    "record the codes' trades and books into a database until Ctrl-C or N seconds",
                    8, RunRecord};
}

}  // namespace tenlevel
