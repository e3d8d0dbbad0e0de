#pragma once
// Runs the terminal client in-process, as its main() would, and keeps what it printed.

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace tenlevel {

struct CliResult {
  int code;
  std::string out;
  std::string err;
};

// RunCli with `args` (no program name) against `settings`; `terminal` as if stdout were one.
inline CliResult RunCommand(std::vector<std::string> args, const Settings& settings,
                            bool terminal = false) {
  std::ostringstream out, err;
  int code = RunCli(args, settings, CliOptions{terminal, false}, out, err);
  return {code, out.str(), err.str()};
}

// How many times `part` occurs in `text`, overlaps included.
inline size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace tenlevel
