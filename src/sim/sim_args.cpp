#include "sim/sim_args.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "program/program_options.h"
#include "sim/recording.h"
#include "sim/replay.h"

namespace tenlevel {
namespace {

const char* const kDescription =
    "Simulated market data service: POST / answers the data queries, GET /list=... the public\n"
    "quotes. The access key comes from TENLEVEL_ACCESS_KEY or the settings file. Stop it with\n"
    "Ctrl-C or SIGTERM.";

const char* const kExitStatus =
    "  0  stopped by a signal\n"
    "  1  the access key is empty, or the address can't be listened on\n"
    "  2  usage error: a command line or a setting that can't be used\n";

// The stray argument is not named: it might be a secret typed in the wrong place. An unknown
// option is named without its value.
std::string ExtrasError(const std::vector<std::string>& extras) {
  const std::string& first = extras.front();
  if (!first.starts_with("-")) return "unexpected argument";
  return "unknown option " + first.substr(0, first.find('='));
}

}  // namespace

SimArgsResult ParseSimArgs(int argc, const char* const* argv) {
  SimArgsResult result;
  SimArgs& args = result.args;
  CLI::App app(kDescription, "tenlevel-sim");
  app.allow_extras();
  app.add_option_function<std::string>(
         "--host",
         [&args](const std::string& host) {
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
  app.add_flag("--frozen", args.frozen,
               "stops time at 10:00 (the morning so far): the same request always gets the same "
               "reply")
      ->disable_flag_override();
  app.add_flag("--quiet", args.quiet, "no access log on stderr")->disable_flag_override();
  app.add_option_function<std::string>(
         "--replay",
         [&args](const std::string& path) {
           if (path.empty()) throw CLI::ValidationError("--replay", "wants a recording's path");
           args.replayPath = path;
         },
         "answers from a market recording (tenlevel-cli record) instead, as the service would "
         "have at each moment of the recorded day")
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
           args.replayAtMs = ParseDayClock(clock);
           if (!args.replayAtMs || clock.size() != 8) {
             throw CLI::ValidationError("--at", "wants a time of day HH:MM:SS");
           }
         },
         "the time of day to start the replay at (default: when every code had its first book)")
      ->type_name("T");
  app.add_option_function<std::string>(
         "--speed",
         [&args](const std::string& text) {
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
  result.exit = ParseProgramLine(app, std::vector<std::string>(argv + 1, argv + argc), out, err);
  if (!result.exit && !app.remaining().empty()) {
    err << "tenlevel-sim: " << ExtrasError(app.remaining())
        << "\nRun 'tenlevel-sim --help' for more information.\n";
    result.exit = kUsageExit;
  }
  if (!result.exit) {
    const bool replayOption = !args.replayDay.empty() || args.replayAtMs || args.replaySpeed != 1;
    const char* conflict = nullptr;
    if (args.replayPath.empty() && replayOption) {
      conflict = "--day, --at and --speed need --replay";
    } else if (!args.replayPath.empty() && (args.frozen || args.seed)) {
      conflict = "--seed and --frozen are for the live market, not for --replay";
    }
    if (conflict != nullptr) {
      err << "tenlevel-sim: " << conflict << "\nRun 'tenlevel-sim --help' for more information.\n";
      result.exit = kUsageExit;
    }
  }
  result.output = out.str() + err.str();
  return result;
}

}  // namespace tenlevel
