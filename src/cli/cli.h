#pragma once
// The terminal client: tenlevel-cli [--json] [--no-color] COMMAND [ARGS].

#include <ostream>
#include <string>
#include <vector>

#include "app/settings.h"

namespace tenlevel {

struct CliOptions {
  bool stdoutIsTerminal = false;
  bool noColorEnv = false;  // NO_COLOR is set
  bool stderrIsTerminal = false;  // fills show their progress on `err`
};

// Runs one command line (`args` without the program name, UTF-8). Prints the result to `out` and
// errors to `err`. Returns 0 when a non-empty reply arrived, 1 when the request failed or the reply
// was empty (one line on `err` naming the URL, never the key), 2 on a usage error.
int RunCli(const std::vector<std::string>& args, const Settings& settings, const CliOptions& options,
           std::ostream& out, std::ostream& err);

}  // namespace tenlevel
