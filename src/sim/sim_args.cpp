/*
 * Builds tenlevel-sim's command line and checks its values. Each option's callback checks its text
 * and writes into SimArgs, throwing CLI::ValidationError when the value is bad. ParseProgramLine
 * then runs the parse into string streams rather than the console. After a parse with no exit,
 * leftover arguments and options that mix replay with the live market are turned into usage
 * errors. Everything written to both streams is handed back in result.output for the caller.
 */
#include "sim/sim_args.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <tuple>
#include <vector>

#include "program/program_options.h"
#include "sim/recording.h"
#include "sim/replay.h"
#include "sim/service.h"
#include "sim/sim_server.h"

namespace tenlevel {
namespace {

// What the market holds beyond its built-in stocks.
const char* const kMarket =
    "Every code of every board is answered (each board's limits and tick; ETFs and funds with\n"
    "three decimals), and the quote endpoint answers the indexes sh000001, sz399001 and sz399006.\n"
    "Three codes keep a state all day: 601999 is suspended, 600899 is delisted (unknown to the\n"
    "data service, status -3 on the quote endpoint) and 603999 sits at its upper limit.\n";

// The description, with the fixed limits (sim_server.h) a user may run into.
std::string Description() {
  // Integer division drops fractions: 1500 ms reads "1 s".
  const auto seconds = [](std::chrono::milliseconds time) {
    return std::to_string(time.count() / 1000) + " s";
  };
  // The limits in the help text are built from the constants themselves, so the text follows any
  // change to them.
  return "Simulated market data service: POST / answers the data queries, GET /list=... the "
         "public\nquotes. The access key comes from TENLEVEL_ACCESS_KEY or the settings file. Stop "
         "it with\nCtrl-C or SIGTERM.\n\nLimits:\n  at most " +
         std::to_string(kMaxConnections) +
         " connections at once (the next ones get 503 and are closed);\n  a request's line and "
         "headers within " +
         seconds(kHeaderDeadline) + " of its first byte, its body within " +
         seconds(kBodyDeadline) + " more;\n  a body of at most " +
         std::to_string(kMaxRequestBody / 1024) +
         " KiB (413);\n  a kept-alive connection closes after " + seconds(kIdleTimeout) +
         " idle or " + std::to_string(kKeepAliveRequests) + " requests;\n  " +
         std::to_string(kMinIoThreads) + " to " + std::to_string(kMaxIoThreads) +
         " I/O threads (one per core).\n\n" + kMarket;
}

// "MS" or "MS:JITTER", each a whole number of milliseconds from 0 to kMaxLatencyMs.
std::optional<std::pair<int, int>> ParseLatency(const std::string& text) {
  // "20" splits into "20" and the default "0", giving (20, 0); "20:5" gives (20, 5). "20:" leaves
  // an empty second part and is refused, and so is "20:5:3", where parsing stops at the second
  // colon.
  const size_t colon = text.find(':');
  const std::string parts[] = {text.substr(0, colon),
                               colon == std::string::npos ? "0" : text.substr(colon + 1)};
  int values[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const std::string& part = parts[i];
    const char* end = part.data() + part.size();
    auto [stop, error] = std::from_chars(part.data(), end, values[i]);
    // The first-character test rejects "-5", which from_chars would accept for an int.
    // part.empty() is tested first so that part[0] is never read on an empty string.
    if (part.empty() || part[0] < '0' || part[0] > '9' || error != std::errc() || stop != end ||
        values[i] > kMaxLatencyMs) {
      return std::nullopt;
    }
  }
  return std::pair(values[0], values[1]);
}

const char* const kExitStatus =
    "  0  stopped by a signal\n"
    "  1  the access key is empty, or the address can't be listened on\n"
    "  2  usage error: a command line or a setting that can't be used\n";

// The largest --quote-limit: far more quotes a second than the service can answer.
constexpr uint32_t kMaxQuoteLimit = 1000000;

// The stray argument is not named: it might be a secret typed in the wrong place. An unknown
// option is named without its value.
std::string ExtrasError(const std::vector<std::string>& extras) {
  // Only the first leftover argument is reported. The caller only gets here when remaining() is
  // non-empty. "--token=abc" reads "unknown option --token".
  const std::string& first = extras.front();
  if (!first.starts_with("-")) return "unexpected argument";
  return "unknown option " + first.substr(0, first.find('='));
}

// "HH:MM" as trading time (market.h): 09:00 to 11:29 and 13:00 to 14:59. The clock runs in trading
// time, which has no lunch break, and a market started at the close would have no day left to run.
std::optional<int32_t> StartTradingMs(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  for (size_t i : {0, 1, 3, 4}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  // The minute is computed before the tens-of-minutes check, so "09:75" computes a value but is
  // then refused on the next line.
  const int32_t minute =
      ((text[0] - '0') * 10 + (text[1] - '0')) * 60 + (text[3] - '0') * 10 + (text[4] - '0');
  if (text[3] > '5') return std::nullopt;
  constexpr int32_t kMinuteMs = 60 * 1000;
  // Trading time counts from 09:30 as 0, so "10:00" gives 1,800,000 ms and "09:00" gives
  // -1,800,000. The afternoon resumes at 120 minutes: "13:00" gives 7,200,000 ms. Hours outside
  // both ranges, such as "25:00", fall through to nullopt.
  if (minute >= 9 * 60 && minute < 11 * 60 + 30) return (minute - (9 * 60 + 30)) * kMinuteMs;
  if (minute >= 13 * 60 && minute < 15 * 60) return (minute - 13 * 60 + 120) * kMinuteMs;
  return std::nullopt;
}

}  // namespace

SimArgsResult ParseSimArgs(int argc, const char* const* argv) {
  SimArgsResult result;
  SimArgs& args = result.args;
  CLI::App app(Description(), "tenlevel-sim");
  // Unknown arguments are collected into remaining() instead of failing inside the parser, so that
  // ExtrasError decides what of them gets printed.
  app.allow_extras();
  app.add_option_function<std::string>(
         "--host",
         [&args](const std::string& host) {
           // An empty --host is refused, so the default address can only be replaced by a
           // non-empty one.
           if (host.empty()) throw CLI::ValidationError("--host", "wants an address");
           args.host = host;
         },
         "address to listen on (default 127.0.0.1)")
      ->type_name("H");
  AddWholeNumberOption<int>(
      app, "--port", 0, 65535, [&args](int port) { args.port = port; },
      "port to listen on, 0 for any free one (default 8080)");
  AddWholeNumberOption<uint64_t>(
      app, "--seed", 0, UINT64_MAX, [&args](uint64_t seed) { args.seed = seed; },
      "makes the market reproducible (default: a new one each run)");
  // disable_flag_override refuses a value given with the flag, such as --frozen=false.
  app.add_flag("--frozen", args.frozen,
               "stops time at the start (10:00 unless --start says otherwise): the same request "
               "always gets the same reply")
      ->disable_flag_override();
  app.add_option_function<std::string>(
         "--start",
         [&args](const std::string& clock) {
           // A time outside both trading ranges leaves startMs unset and fails the option.
           args.startMs = StartTradingMs(clock);
           if (!args.startMs) {
             throw CLI::ValidationError(
                 "--start",
                 "wants a time of the trading day HH:MM, 09:00 to 11:29 or 13:00 to 14:59");
           }
         },
         "the time of day the market's clock starts at (default 10:00, the first half hour traded "
         "at once); before 09:25 nothing has traded yet")
      ->type_name("HH:MM");
  app.add_flag("--quiet", args.quiet, "no access log on stderr")->disable_flag_override();
  app.add_option_function<std::string>(
         "--latency",
         [&args](const std::string& text) {
           const std::optional<std::pair<int, int>> latency = ParseLatency(text);
           if (!latency) {
             throw CLI::ValidationError("--latency", "wants MS or MS:JITTER, each from 0 to " +
                                                         std::to_string(kMaxLatencyMs));
           }
           // Stores both parts at once; jitter is 0 when no colon was given.
           std::tie(args.latencyMs, args.latencyJitterMs) = *latency;
         },
         "delays every reply by MS milliseconds plus a random 0 to JITTER (default: none), "
         "without holding a thread")
      ->type_name("MS[:JITTER]");
  AddWholeNumberOption<uint32_t>(
      app, "--quote-limit", 0, kMaxQuoteLimit, [&args](uint32_t limit) { args.quoteLimit = limit; },
      "answers quote requests beyond N a second (over the whole service) with 429 and an empty "
      "body (default: no limit)");
  app.add_option_function<std::string>(
         "--replay",
         [&args](const std::string& path) {
           if (path.empty()) throw CLI::ValidationError("--replay", "wants a recording's path");
           args.replayPath = path;
         },
         "answers from a market recording (tenlevel-cli record) instead, as the service would "
         "have at each moment of the recorded day: a SQLite file, or a ClickHouse store "
         "clickhouse://host[:port]/database")
      ->type_name("PATH");
  app.add_option_function<std::string>(
         "--day",
         [&args](const std::string& day) {
           if (!IsDayText(day)) throw CLI::ValidationError("--day", "wants a date YYYY-MM-DD");
           args.replayDay = day;
         },
         "the recorded day to replay (default: the latest one)")
      ->type_name("D");
  app.add_option_function<std::string>(
         "--at",
         [&args](const std::string& clock) {
           // Besides what ParseDayClock accepts, the text must be exactly eight characters, the
           // HH:MM:SS form.
           args.replayAtMs = ParseDayClock(clock);
           if (!args.replayAtMs || clock.size() != 8) {
             throw CLI::ValidationError("--at", "wants a time of day HH:MM:SS");
           }
         },
         "the time of day to start the replay at (default: the day's first recorded trade, else "
         "09:25:00)")
      ->type_name("T");
  app.add_option_function<std::string>(
         "--speed",
         [&args](const std::string& text) {
           // from_chars also accepts "inf" and "nan", which isfinite catches below. Trailing text
           // such as "10x" leaves stop short of end and is refused.
           double speed = -1;
           const char* end = text.data() + text.size();
           auto [stop, error] = std::from_chars(text.data(), end, speed);
           if (text.empty() || error != std::errc() || stop != end || !std::isfinite(speed) ||
               speed < 0 || speed > kMaxReplaySpeed) {
             throw CLI::ValidationError("--speed", "wants a number from 0 to 10000");
           }
           args.replaySpeed = speed;
         },
         "how fast the replay's time runs, 0 to 10000 (default 1; 10 = ten times as fast, 0 = "
         "holds the moment)")
      ->type_name("X");
  AddProgramOptions(app, args.configFile, kExitStatus);

  std::ostringstream out, err;
  // argv + 1 skips the program's own name.
  result.exit = ParseProgramLine(app, std::vector<std::string>(argv + 1, argv + argc), out, err);
  // Only checked when the parse itself gave no exit, such as after --help or an error.
  if (!result.exit && !app.remaining().empty()) {
    err << "tenlevel-sim: " << ExtrasError(app.remaining())
        << "\nRun 'tenlevel-sim --help' for more information.\n";
    result.exit = kUsageExit;
  }
  if (!result.exit) {
    // Speed counts as a replay option only when it differs from 1, so "--speed 1" without --replay
    // is not refused.
    const bool replayOption = !args.replayDay.empty() || args.replayAtMs || args.replaySpeed != 1;
    const char* conflict = nullptr;
    if (args.replayPath.empty() && replayOption) {
      conflict = "--day, --at and --speed need --replay";
    } else if (!args.replayPath.empty() && (args.frozen || args.seed || args.startMs)) {
      conflict = "--seed, --frozen and --start are for the live market, not for --replay";
    }
    if (conflict != nullptr) {
      err << "tenlevel-sim: " << conflict << "\nRun 'tenlevel-sim --help' for more information.\n";
      result.exit = kUsageExit;
    }
  }
  // Regular output comes before error text in the combined string.
  result.output = out.str() + err.str();
  return result;
}

}  // namespace tenlevel
