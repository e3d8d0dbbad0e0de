// tenlevel-cli record --codes FILE --db PATH|clickhouse://host[:port]/database [--shard I/N]
// [--queue-limit MIB] [--interval S] [--round-budget S] [--workers N] [--seconds N]
// [--keep-replies]: records the market into a database (the recorder of src/record) until Ctrl-C,
// SIGTERM or N seconds; --db defaults to the record_db setting. tenlevel-cli record --upgrade PATH
// converts a recording of schema version 1 to the version the recorder writes; tenlevel-cli record
// --export-sqlite PATH --from clickhouse://... [--day D] [--codes FILE] copies a day of a
// ClickHouse store into a new SQLite recording. After N seconds the round in progress
// finishes; Ctrl-C and SIGTERM cut it short at once (the requests in flight are cancelled). Either
// way what completed is committed, the database is closed cleanly and the summary printed. Progress
// goes to stderr on one line when it is a terminal; a summary line goes to stdout.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/code_file.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "market/stock_code.h"
#include "program/program_options.h"
#include "record/clickhouse_export.h"
#include "record/record_upgrade.h"
#include "record/recorder.h"
#include "record/schema.h"
#include "record/store_places.h"
#include "text/gbk.h"
#include "text/text.h"

namespace tenlevel {
namespace {

constexpr size_t kMaxRecordCodes = 5000;
constexpr long long kMaxRecordSeconds = 366LL * 24 * 3600;
constexpr double kMinInterval = 1;  // one poll of a code a second at most, as the batch test asks
constexpr double kMaxInterval = 3600;
constexpr double kMinRoundBudget = 0.1;
constexpr long kRecordSliceNanos =
    250'000'000;  // progress, signals and the time limit are seen within this

struct RecordArgs {
  std::string codesFile;  // UTF-8
  std::string dbPath;     // UTF-8
  std::chrono::milliseconds interval = record::kDefaultInterval;
  std::chrono::milliseconds roundBudget{0};  // 0: the interval
  int workers = record::kRecordWorkers;
  long long seconds = 0;  // 0: until Ctrl-C
  bool keepReplies = false;
  std::string upgradePath;  // UTF-8; set: convert this recording, record nothing
  uint32_t shard = 0;       // record the codes of part shard (0-based) of shards
  uint32_t shards = 1;
  uintmax_t queueLimit = record::kDefaultQueueLimit;
  std::string exportPath;  // UTF-8; set: copy a day of `from` into this file, record nothing
  std::string queuePath;   // UTF-8; set: send this queue a recorder left to --db, record nothing
  std::string from;
  std::string day;
};

constexpr uintmax_t kMaxQueueMib = 1024 * 1024;

// "I/N": part I of N, 1 <= I <= N <= 1024.
void ReadShard(const std::string& text, RecordArgs& args) {
  const size_t slash = text.find('/');
  const std::optional<double> part = PlainDecimal(text.substr(0, slash));
  const std::optional<double> parts =
      slash == std::string::npos ? std::nullopt : PlainDecimal(text.substr(slash + 1));
  if (!part || !parts || *part != static_cast<uint32_t>(*part) ||
      *parts != static_cast<uint32_t>(*parts) || *part < 1 || *part > *parts || *parts > 1024) {
    throw CLI::ValidationError("--shard", "wants I/N: part I of N, 1 <= I <= N <= 1024");
  }
  args.shard = static_cast<uint32_t>(*part) - 1;
  args.shards = static_cast<uint32_t>(*parts);
}

// The check of `option`: seconds from `least` to kMaxInterval, decimals allowed.
std::chrono::milliseconds SecondsOf(const std::string& option, const std::string& text,
                                    double least) {
  const std::optional<double> seconds = PlainDecimal(text);
  if (!seconds || *seconds < least || *seconds > kMaxInterval) {
    char range[64];
    std::snprintf(range, sizeof range, "wants seconds from %g to %g", least, kMaxInterval);
    throw CLI::ValidationError(option, range);
  }
  return std::chrono::milliseconds(static_cast<long long>(*seconds * 1000));
}

// The codes of the file, blank lines left out, each six digits (as quotes --codes reads them).
std::optional<std::vector<std::string>> ReadRecordCodes(const std::string& path,
                                                        std::string& error) {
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
  if (codes.empty() || codes.size() > kMaxRecordCodes) {
    error = path + " must hold 1 to " + std::to_string(kMaxRecordCodes) + " codes, one per line";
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
  // Trades committed to a file that was deleted or replaced are not stored anywhere: they are
  // told apart.
  const std::string lost =
      stats.lostTrades > 0 ? " (" + std::to_string(stats.lostTrades) + " lost with the file)" : "";
  return std::to_string(stats.codes) + " codes, " + std::to_string(stats.trades) +
         " trades stored" + lost + ", " + std::to_string(stats.replies) + " replies, " +
         std::to_string(stats.failures) + " failures, " + std::to_string(stats.unreached) +
         " codes not reached, " + Megabytes(stats.dbBytes) +
         (stats.waiting > 0 ? ", " + std::to_string(stats.waiting) + " rows waiting for the store"
                            : "");
}

// Waits for SIGINT or SIGTERM (blocked by the caller, so they stay pending until taken here), the
// end of the recorder or `deadline`; keeps the progress line up to date meanwhile. True on a
// signal.
bool WaitForEnd(record::Recorder& recorder,
                std::optional<std::chrono::steady_clock::time_point> deadline,
                const sigset_t& signals, std::ostream* progress) {
  while (!recorder.Ended()) {
    timespec slice{0, kRecordSliceNanos};
    if (deadline) {
      const auto left = *deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds(0)) return false;
      slice.tv_nsec = std::min<long>(kRecordSliceNanos, static_cast<long>(left.count()));
    }
    const int taken = sigtimedwait(&signals, nullptr, &slice);
    if (taken == SIGINT || taken == SIGTERM) return true;
    if (progress != nullptr) {
      *progress << "\r\x1b[Krecording: " << ProgressText(recorder.Stats()) << std::flush;
    }
  }
  return false;
}

CommandOutcome RunUpgrade(const RecordArgs& args) {
  CommandOutcome outcome;
  if (!args.codesFile.empty() || !args.dbPath.empty()) {
    outcome.usageError = "--upgrade PATH takes no --codes or --db";
    return outcome;
  }
  record::UpgradeReport report;
  std::string error;
  if (!record::UpgradeRecording(args.upgradePath, VersionText("tenlevel-cli"), report, error)) {
    outcome.errorLine = args.upgradePath + ": " + error;
    outcome.error = Utf8ToGbk(outcome.errorLine);
    return outcome;
  }
  outcome.extraText =
      "upgraded " + args.upgradePath + " to schema version " +
      std::to_string(record::kSchemaVersion) + ": " + std::to_string(report.trades) +
      " trades typed (" + std::to_string(report.rawTrades) + " kept raw), " +
      std::to_string(report.books) + " books typed (" + std::to_string(report.sameBooks) +
      " the same as the one before left out, " + std::to_string(report.rawBooks) + " kept raw), " +
      std::to_string(report.keptReplies) + " of " + std::to_string(report.replies) +
      " raw replies kept compressed (the others are given back by the typed rows), " +
      Megabytes(report.bytesBefore) + " -> " + Megabytes(report.bytesAfter) + "\n";
  outcome.extra["upgrade"] = {{"trades", report.trades},
                              {"raw_trades", report.rawTrades},
                              {"books", report.books},
                              {"same_books", report.sameBooks},
                              {"raw_books", report.rawBooks},
                              {"replies", report.replies},
                              {"kept_replies", report.keptReplies},
                              {"bytes_before", report.bytesBefore},
                              {"bytes_after", report.bytesAfter}};
  outcome.ok = true;
  return outcome;
}

CommandOutcome RunExport(CommandRun& run, const RecordArgs& args) {
  CommandOutcome outcome;
  std::string error;
  std::optional<record::ClickHouseTarget> target = record::ParseClickHouseUrl(args.from, error);
  if (!args.dbPath.empty() || !target) {
    outcome.usageError = !args.dbPath.empty() ? "--export-sqlite takes no --db"
                                              : "--from " + args.from + ": " + error;
    return outcome;
  }
  std::vector<std::string> codes;
  if (!args.codesFile.empty()) {
    auto read = ReadRecordCodes(args.codesFile, error);
    if (!read) {
      outcome.usageError = error;
      return outcome;
    }
    codes = std::move(*read);
  }
  record::ClickHouseClient client(*target, {run.settings.recordUser, run.settings.recordPassword});
  record::ExportReport report;
  if (!record::ExportDay(client, args.day, codes, args.exportPath, VersionText("tenlevel-cli"),
                         report, error)) {
    outcome.errorLine = args.exportPath + ": " + error;
    outcome.error = Utf8ToGbk(outcome.errorLine);
    return outcome;
  }
  outcome.extraText = "exported " + report.day + " of " + args.from + ": " +
                      std::to_string(report.codes) + " codes, " + std::to_string(report.trades) +
                      " trades, " + std::to_string(report.books) + " books, " +
                      std::to_string(report.replies) + " raw replies, " +
                      std::to_string(report.rounds) + " rounds: " + args.exportPath + "\n";
  outcome.extra["export"] = {{"day", report.day},         {"codes", report.codes},
                             {"trades", report.trades},   {"books", report.books},
                             {"replies", report.replies}, {"rounds", report.rounds}};
  outcome.ok = true;
  return outcome;
}

CommandOutcome RunSendQueue(CommandRun& run, const RecordArgs& args) {
  CommandOutcome outcome;
  std::string error;
  const std::string store = args.dbPath.empty() ? run.settings.recordDb : args.dbPath;
  std::optional<record::ClickHouseTarget> target = record::ParseClickHouseUrl(store, error);
  if (!target || !args.codesFile.empty()) {
    outcome.usageError = !args.codesFile.empty() ? "--send-queue takes no --codes"
                                                 : "--send-queue needs a ClickHouse --db: " + error;
    return outcome;
  }
  long long sent = 0;
  const bool ok = record::SendQueueFile(
      args.queuePath,
      record::ClickHouseClient(*target, {run.settings.recordUser, run.settings.recordPassword}),
      sent, error);
  outcome.extraText =
      "sent " + std::to_string(sent) + " queued rows of " + args.queuePath + " to " + store + "\n";
  outcome.extra["send_queue"] = {{"rows", sent}};
  if (!ok) {
    outcome.errorLine = args.queuePath + ": " + error;
    outcome.error = Utf8ToGbk(outcome.errorLine);
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

CommandOutcome RunRecord(CommandRun& run, RecordArgs args) {
  if (!args.upgradePath.empty()) return RunUpgrade(args);
  if (!args.queuePath.empty()) return RunSendQueue(run, args);
  if (!args.exportPath.empty() || !args.from.empty() || !args.day.empty()) {
    if (args.exportPath.empty() || args.from.empty()) {
      CommandOutcome outcome;
      outcome.usageError = "--export-sqlite PATH and --from go together (--day only with them)";
      return outcome;
    }
    return RunExport(run, args);
  }
  if (args.dbPath.empty()) args.dbPath = run.settings.recordDb;
  CommandOutcome outcome;
  for (const auto& [value, option] :
       {std::pair{&args.codesFile, "--codes"}, std::pair{&args.dbPath, "--db"}}) {
    if (value->empty()) {
      outcome.usageError = std::string(option) + " is required";
      return outcome;
    }
  }
  outcome.url = run.settings.serviceUrl;
  outcome.body = FormText({{"zb", "CODE"}}) + "&key=<hidden>";
  std::string error;
  auto codes = ReadRecordCodes(args.codesFile, error);
  if (!codes) {
    outcome.usageError = error;
    return outcome;
  }
  // This recorder's part of the codes: the same code always falls in the same part.
  std::erase_if(*codes, [&args](const std::string& code) {
    return record::ShardOf(code, args.shards) != args.shard;
  });
  if (codes->empty()) {
    outcome.usageError = args.codesFile + " holds no code of part " +
                         std::to_string(args.shard + 1) + "/" + std::to_string(args.shards);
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
  record::Recorder recorder({std::move(*codes), args.dbPath, args.interval, run.settings,
                             args.roundBudget, args.workers, VersionText("tenlevel-cli"),
                             args.keepReplies, args.queueLimit});
  if (recorder.Start(error)) {
    for (const std::string& note : recorder.StartNotes()) {
      if (run.notes != nullptr) *run.notes << "tenlevel-cli: record: " << note << "\n";
    }
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (args.seconds > 0) deadline = started + std::chrono::seconds(args.seconds);
    // A signal cuts the round short; the time limit lets it finish (within its budget), and a
    // signal meanwhile cuts it short.
    if (WaitForEnd(recorder, deadline, signals, run.progress)) {
      recorder.Stop();
    } else {
      recorder.Finish();
      if (WaitForEnd(recorder, std::nullopt, signals, run.progress)) recorder.Stop();
    }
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
  outcome.extra["record"] = {{"codes", stats.codes},
                             {"rounds", stats.rounds},
                             {"trades", stats.trades},
                             {"lost_trades", stats.lostTrades},
                             {"replies", stats.replies},
                             {"failures", stats.failures},
                             {"unreached", stats.unreached},
                             {"db_bytes", stats.dbBytes},
                             {"seconds", NumberJson(RoundTo(seconds, 1))},
                             {"start_notes", recorder.StartNotes()}};
  if (!error.empty()) {
    outcome.errorLine = error;
    outcome.error = Utf8ToGbk(error);
  } else if (stats.usable == 0) {
    // Whether the requests failed or were cut short before any reply: nothing was recorded.
    outcome.error = "no usable reply in " + std::to_string(stats.failures) + " failed requests";
  } else {
    outcome.ok = true;
  }
  return outcome;
}

}  // namespace

CliCommand RecordCommand() {
  return {
      "record",
      "record the codes' trades and books into a database, each trade under the market's day, "
      "until Ctrl-C or N seconds; or convert a recording of schema version 1 (--upgrade)",
      [](CLI::App& command) -> CommandRunner {
        auto args = std::make_shared<RecordArgs>();
        command
            .add_option("--codes", args->codesFile, "the codes to record, from FILE (one a line)")
            ->type_name("FILE");
        command
            .add_option("--db", args->dbPath,
                        "the SQLite database to record into (a new file, or a recording "
                        "of this version), or a ClickHouse store "
                        "clickhouse://host[:port]/database (clickhouses:// for https); "
                        "default: the record_db setting")
            ->type_name("PATH");
        command
            .add_option("--upgrade", args->upgradePath,
                        "convert the recording PATH of schema version 1 to this version, "
                        "in place, and record nothing")
            ->type_name("PATH");
        command
            .add_option_function<std::string>(
                "--interval",
                [args](const std::string& text) {
                  args->interval = SecondsOf("--interval", text, kMinInterval);
                },
                "seconds between two polls of a code, 1 to 3600 (default 3)")
            ->type_name("S");
        command
            .add_option_function<std::string>(
                "--round-budget",
                [args](const std::string& text) {
                  args->roundBudget = SecondsOf("--round-budget", text, kMinRoundBudget);
                },
                "seconds a round may take, 0.1 to 3600 (default: the interval); the requests "
                "still in flight then are cancelled and the codes not reached go first in the "
                "next round")
            ->type_name("S");
        command
            .add_option("--workers", args->workers,
                        "requests in flight at once, 1 to " +
                            std::to_string(record::kMaxRecordWorkers) + " (default " +
                            std::to_string(record::kRecordWorkers) + ")")
            ->type_name("N")
            ->check(CLI::Range(1, record::kMaxRecordWorkers));
        command.add_flag("--keep-replies", args->keepReplies,
                         "keep every raw reply as well, compressed (by default only those the "
                         "typed tables cannot give back byte for byte)");
        AddStopAfterOption(command, kMaxRecordSeconds, args->seconds);
        command
            .add_option_function<std::string>(
                "--shard", [args](const std::string& text) { ReadShard(text, *args); },
                "record part I of N of the codes (by a hash of the code), so that N "
                "recorders share one store")
            ->type_name("I/N");
        command
            .add_option_function<uintmax_t>(
                "--queue-limit", [args](uintmax_t mib) { args->queueLimit = mib * 1024 * 1024; },
                "MiB the local queue of a ClickHouse store may grow to while the server is "
                "lost, 1 to 1048576 (default 1024); past it the recorder stops, exit 1")
            ->type_name("MIB")
            ->check(CLI::Range(uintmax_t{1}, kMaxQueueMib));
        command
            .add_option("--export-sqlite", args->exportPath,
                        "copy a recorded day of the ClickHouse store --from into the new "
                        "SQLite recording PATH (of the codes of --codes, or all), and record "
                        "nothing")
            ->type_name("PATH");
        command
            .add_option("--send-queue", args->queuePath,
                        "send the rows a recorder left waiting in its queue PATH to the "
                        "ClickHouse store of --db (or record_db), remove the queue once empty, "
                        "and record nothing")
            ->type_name("PATH");
        command.add_option("--from", args->from, "the store to export from")
            ->type_name("clickhouse://HOST[:PORT]/DATABASE");
        command.add_option("--day", args->day, "the day to export (default: the latest)")
            ->type_name("YYYY-MM-DD");
        return [args](CommandRun& run) { return RunRecord(run, *args); };
      }};
}

}  // namespace tenlevel
