#pragma once
// What the three programs share on their command lines (parsed with CLI11): --help, --version,
// --config FILE, the help text about the settings, reporting the settings' diagnostics, and
// decimal whole-number options.

#include <CLI/CLI.hpp>
#include <charconv>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace tenlevel {

// The exit code of a command line, or of settings, that can't be used.
inline constexpr int kUsageExit = 2;

// "PROGRAM VERSION", e.g. "tenlevel-cli 0.1.0": the project's version.
std::string VersionText(const std::string& program);

// Adds --version and --config FILE (stored into `configFile`, which must outlive the parse) to
// `app`, and a help footer on the settings, their environment variables and files, followed by
// `exitStatus` (the program's exit codes, one per line).
void AddProgramOptions(CLI::App& app, std::string& configFile, const std::string& exitStatus);

// Parses `args` (without the program name) with `app`. Returns nullopt when the program goes on.
// Otherwise it has printed what was asked or what went wrong, and returns the exit code: 0 after
// the help (of the subcommand it follows, if any) or the version on `out`; kUsageExit after one
// line on `err`, "PROGRAM: [SUBCOMMAND: ]WHAT", and a pointer to --help. Extras (if `app` allows
// them) are left for the caller to judge.
std::optional<int> ParseProgramLine(CLI::App& app, const std::vector<std::string>& args,
                                    std::ostream& out, std::ostream& err);

// Prints each diagnostic on `err`, "PROGRAM: warning: TEXT" or "PROGRAM: error: TEXT". Returns
// true when one is an error: the program then refuses to run.
bool ReportSettings(const SettingsLoad& load, const std::string& program, std::ostream& err);

// Adds an option NAME that takes a decimal whole number from `min` to `max` (no sign, no octal or
// hex) and hands it to `store` once the line is parsed. CLI11's own conversion would read "010"
// as eight and "-3" as a huge unsigned number. The error names the option and the range, never
// the value given.
template <typename Number>
CLI::Option* AddWholeNumberOption(CLI::App& app, const std::string& name, Number min, Number max,
                                  std::function<void(Number)> store,
                                  const std::string& description) {
  auto take = [name, min, max, store](const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    bool digits = !text.empty() && text[0] >= '0' && text[0] <= '9';
    if (!digits || error != std::errc() || stop != end || value < min || value > max) {
      throw CLI::ValidationError(
          name, "wants a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    store(value);
  };
  return app.add_option_function<std::string>(name, take, description)->type_name("N");
}

}  // namespace tenlevel
