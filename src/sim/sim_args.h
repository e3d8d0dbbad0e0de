#pragma once
// Command line of tenlevel-sim: [--host 127.0.0.1] [--port 8080] [--seed N] [--frozen] [--quiet]
// [--start HH:MM] [--latency MS[:JITTER]] [--quote-limit N] [--replay PATH [--day YYYY-MM-DD]
// [--at HH:MM:SS] [--speed X]] [--config FILE] [--help] [--version]; --start sets the live market's
// clock. Values may also be joined with "=" ("--port=0"). There is
// deliberately no option for the access key: it comes from the settings only, so it never shows
// in a process list.

#include <cstdint>
#include <optional>
#include <string>

namespace tenlevel {

struct SimArgs {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::optional<uint64_t> seed;  // unset: a fresh one per run
  bool frozen = false;
  // Where the market's clock starts, in trading time (ms since 09:30, negative before it, the
  // lunch break left out; see market.h); unset: 10:00.
  std::optional<int32_t> startMs;
  bool quiet = false;
  // Every reply waits latencyMs plus a random 0..latencyJitterMs (each 0..kMaxLatencyMs).
  int latencyMs = 0;
  int latencyJitterMs = 0;
  std::optional<uint32_t> quoteLimit;  // quote requests per second at most; unset: no limit
  std::string configFile;              // empty: the default settings file
  // Replay of a market recording (see replay.h) instead of the live market; the others need it.
  std::string replayPath;  // empty: the live market
  std::string replayDay;   // YYYY-MM-DD; empty: the latest day recorded
  // Ms since midnight; unset: Recording::FirstMomentMs, the day's first trade.
  std::optional<int32_t> replayAtMs;
  double replaySpeed = 1;
};

struct SimArgsResult {
  SimArgs args;
  // Set when the program ends at once with this code: 0 after --help or --version (`output` goes
  // to stdout), 2 after a usage error (`output` goes to stderr and names the wrong argument, never
  // a stray value, which might be a secret typed in the wrong place).
  std::optional<int> exit;
  std::string output;
};

// Parses argv[1..argc-1]. Pure.
SimArgsResult ParseSimArgs(int argc, const char* const* argv);

}  // namespace tenlevel
