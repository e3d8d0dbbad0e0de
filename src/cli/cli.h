#pragma once
// The terminal client: tenlevel-cli [--json] [--no-color] [--config FILE] COMMAND [ARGS].

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace tenlevel {

struct CliOptions {
  bool stdoutIsTerminal = false;
  bool noColorEnv = false;        // NO_COLOR is set
  bool stderrIsTerminal = false;  // fills show their progress on `err`
};

// Reads the settings, given the --config FILE (empty when none was given); ReadSettings is one.
using SettingsReader = std::function<SettingsLoad(const std::string& configFile)>;

// Runs one command line (`args` without the program name, UTF-8). --help and --version print on
// `out` and return 0 without reading the settings. Otherwise the settings are read once with
// `readSettings`: their warnings go to `err`, and an error stops the run (exit code 2). Prints the
// result to `out` and errors to `err`. Returns 0 when a reply arrived that the command could
// show; 1 when no reply arrived, its HTTP status was not 2xx or it held nothing to show (one line
// on `err`: the command, the URL without credentials, the status or failure phrase and the
// service's text; never the key); 2 on a usage error (a line on `err` that names it) or unusable
// settings.
int RunCli(const std::vector<std::string>& args, const SettingsReader& readSettings,
           const CliOptions& options, std::ostream& out, std::ostream& err);

// RunCli with fixed settings, whatever --config names (for tests).
int RunCli(const std::vector<std::string>& args, const Settings& settings,
           const CliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tenlevel
