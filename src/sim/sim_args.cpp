#include "sim/sim_args.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "sim/recording.h"
#include "sim/replay.h"

namespace tenlevel {
namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

SimArgsResult ParseSimArgs(int argc, const char* const* argv) {
  SimArgsResult result;
  SimArgs& args = result.args;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool hasValue = false;
    if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    const bool takesValue = arg == "--host" || arg == "--port" || arg == "--seed" ||
                            arg == "--replay" || arg == "--day" || arg == "--at" ||
                            arg == "--speed";
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) {
        result.error = std::string(arg) + " needs a value";
        return result;
      }
      value = argv[++i];
      hasValue = true;
    }
    if (!takesValue && hasValue) {
      result.error = std::string(arg) + " takes no value";
      return result;
    }
    if (arg == "--host") {
      if (value.empty()) {
        result.error = "--host needs a value";
        return result;
      }
      args.host = value;
    } else if (arg == "--port") {
      int port = -1;
      if (!ParseNumber(value, port) || port < 0 || port > 65535) {
        result.error = "--port needs a number from 0 to 65535";
        return result;
      }
      args.port = port;
    } else if (arg == "--seed") {
      uint64_t seed = 0;
      if (!ParseNumber(value, seed)) {
        result.error = "--seed needs a non-negative whole number";
        return result;
      }
      args.seed = seed;
    } else if (arg == "--replay") {
      if (value.empty()) {
        result.error = "--replay needs a recording's path";
        return result;
      }
      args.replayPath = value;
    } else if (arg == "--day") {
      if (!IsDayText(value)) {
        result.error = "--day needs a date YYYY-MM-DD";
        return result;
      }
      args.replayDay = value;
    } else if (arg == "--at") {
      args.replayAtMs = ParseDayClock(value);
      if (!args.replayAtMs || value.size() != 8) {
        result.error = "--at needs a time of day HH:MM:SS";
        return result;
      }
    } else if (arg == "--speed") {
      double speed = -1;
      if (!ParseNumber(value, speed) || !std::isfinite(speed) || speed < 0 ||
          speed > kMaxReplaySpeed) {
        result.error = "--speed needs a number from 0 to 10000";
        return result;
      }
      args.replaySpeed = speed;
    } else if (arg == "--frozen") {
      args.frozen = true;
    } else if (arg == "--quiet") {
      args.quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      args.help = true;
    } else {
      // A stray value is not echoed: it might be a secret typed in the wrong place.
      result.error = arg.starts_with("--") ? "unknown option " + std::string(arg)
                                           : "unexpected argument " + std::to_string(i);
      return result;
    }
  }
  const bool replayOption = !args.replayDay.empty() || args.replayAtMs || args.replaySpeed != 1;
  if (args.replayPath.empty() && replayOption) {
    result.error = "--day, --at and --speed need --replay";
  } else if (!args.replayPath.empty() && (args.frozen || args.seed)) {
    result.error = "--seed and --frozen are for the live market, not for --replay";
  }
  return result;
}

std::string SimUsage() {
  return "usage: tenlevel-sim [--host 127.0.0.1] [--port 8080] [--seed N] [--frozen] [--quiet]\n"
         "       tenlevel-sim --replay PATH [--day YYYY-MM-DD] [--at HH:MM:SS] [--speed X]\n"
         "                    [--host H] [--port P] [--quiet]\n"
         "\n"
         "Simulated market data service: POST / answers the data queries, GET /list=... the\n"
         "public quotes. The access key comes from TENLEVEL_ACCESS_KEY or the config file.\n"
         "\n"
         "  --host H    address to listen on (default 127.0.0.1)\n"
         "  --port P    port to listen on, 0 for any free one (default 8080)\n"
         "  --seed N    makes the market reproducible (default: a new one each run)\n"
         "  --frozen    stops time at 10:00 (the morning so far): the same request always gets\n"
         "              the same reply\n"
         "  --quiet     no access log on stderr\n"
         "  --replay PATH\n"
         "              answers from a market recording (tenlevel-cli record) instead, as the\n"
         "              service would have at each moment of the recorded day\n"
         "  --day D     the recorded day to replay (default: the latest one)\n"
         "  --at T      the time of day to start at (default: when every code had its first\n"
         "              book)\n"
         "  --speed X   how fast time runs, 0 to 10000 (default 1; 10 = ten times as fast,\n"
         "              0 = holds the moment)\n";
}

}  // namespace tenlevel
