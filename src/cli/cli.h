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
// errors to `err`. Returns 0 when a reply arrived that the command could show; 1 when no reply
// arrived, its HTTP status was not 2xx or it held nothing to show (one line on `err`: the command,
// the URL without credentials, the status or failure phrase and the service's text; never the
// key); 2 on a usage error.
int RunCli(const std::vector<std::string>& args, const Settings& settings, const CliOptions& options,
           std::ostream& out, std::ostream& err);

}  // namespace tenlevel
