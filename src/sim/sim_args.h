#pragma once
// Command line of tenlevel-sim: [--host 127.0.0.1] [--port 8080] [--seed N] [--frozen] [--quiet]
// [--replay PATH [--day YYYY-MM-DD] [--at HH:MM:SS] [--speed X]] [--help]. Values may also be
// joined with "=" ("--port=0"). There is deliberately no option for the access key: it comes from
// the settings only, so it never shows in a process list.

#include <cstdint>
#include <optional>
#include <string>

namespace tenlevel {

struct SimArgs {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::optional<uint64_t> seed;  // unset: a fresh one per run
  bool frozen = false;
  bool quiet = false;
  bool help = false;
  // Replay of a market recording (see replay.h) instead of the live market; the others need it.
  std::string replayPath;             // empty: the live market
  std::string replayDay;              // YYYY-MM-DD; empty: the latest day recorded
  std::optional<int32_t> replayAtMs;  // ms since midnight; unset: Recording::FirstMomentMs
  double replaySpeed = 1;
};

struct SimArgsResult {
  SimArgs args;
  std::string error;  // empty on success; otherwise says which argument is wrong
};

// Parses argv[1..argc-1]. Pure.
SimArgsResult ParseSimArgs(int argc, const char* const* argv);

// The --help text.
std::string SimUsage();

}  // namespace tenlevel
