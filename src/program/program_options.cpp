/*
 * Shared command-line handling for the programs, built on CLI11. AddProgramOptions registers
 * --version and --config and appends the settings help and the caller's exit-status text as the
 * help footer; ParseProgramLine then parses and turns CLI11's help, version and error exceptions
 * into printed text and an exit code, or nullopt to let the program continue. ReportSettings
 * prints the settings diagnostics afterwards and tells the caller whether any was an error. Phrase
 * rewrites two CLI11 messages into the programs' own wording.
 */
#include "program/program_options.h"

namespace tenlevel {
namespace {

const char* const kSettingsHelp =
    "Settings come from the environment, then the settings file, then the defaults:\n"
    "  TENLEVEL_SERVICE_URL  service_url  data service base URL (http://127.0.0.1:8080/)\n"
    "  TENLEVEL_ACCESS_KEY   access_key   access key (the development key)\n"
    "  TENLEVEL_QUOTE_HOST   quote_host   public quote host[:port] (127.0.0.1:8080)\n"
    "  TENLEVEL_QUOTE_URL    quote_url    public quote base URL (http://<quote host>/)\n"
    "  TENLEVEL_PROXY        proxy        proxy for every request; none = direct\n"
    "  TENLEVEL_CA_FILE      ca_file      extra CA bundle for https (PEM)\n"
    "  TENLEVEL_RECORD_DB    record_db    the recorder's store: a SQLite file or\n"
    "                                     clickhouse://host[:port]/database\n"
    "  TENLEVEL_RECORD_USER  record_user  the ClickHouse store's user\n"
    "  TENLEVEL_RECORD_PASSWORD record_password  its password (never printed)\n"
    "The settings file is $XDG_CONFIG_HOME/tenlevel/tenlevel.conf\n"
    "(~/.config/tenlevel/tenlevel.conf) unless --config names another: `key = value` lines,\n"
    "# and ; start comments. An unknown key is a warning; a value that can't be used is an\n"
    "error. Keep a file that holds access_key or record_password readable by its owner\n"
    "only (chmod 600).\n";

// Two of CLI11's texts in the words the programs have always used: "--codes: 1 required FILE
// missing" and "frozen was given a disallowed flag override".
std::string Phrase(const CLI::ParseError& error) {
  std::string what = error.what();
  // Only ArgumentMismatch errors are reworded; every other parse error keeps CLI11's text.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) == nullptr) return what;
  // "--codes: 1 required FILE missing" is cut at its first colon, giving "missing value after
  // --codes".
  if (what.ends_with(" missing")) return "missing value after " + what.substr(0, what.find(':'));
  const std::string override = " was given a disallowed flag override";
  if (what.ends_with(override)) {
    // "frozen was given a disallowed flag override" loses its suffix and becomes "--frozen takes
    // no value".
    return "--" + what.substr(0, what.size() - override.size()) + " takes no value";
  }
  return what;
}

}  // namespace

std::string VersionText(const std::string& program) { return program + " " + TENLEVEL_VERSION; }

void AddProgramOptions(CLI::App& app, std::string& configFile, const std::string& exitStatus) {
  app.set_version_flag("--version", VersionText(app.get_name()), "Print the version and exit");
  app.add_option("--config", configFile, "Read the settings from FILE instead of the default file")
      ->type_name("FILE");
  app.footer(std::string("\n") + kSettingsHelp + "\nExit status:\n" + exitStatus);
}

std::optional<int> ParseProgramLine(CLI::App& app, const std::vector<std::string>& args,
                                    std::ostream& out, std::ostream& err) {
  try {
    // CLI11's vector overload of parse consumes its arguments from the back, so the list is
    // reversed to keep the user's order.
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    // Help goes to `out` and counts as success, so --help exits 0.
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << VersionText(app.get_name()) << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    std::string program = app.get_name();
    std::vector<CLI::App*> chosen = app.get_subcommands();
    // Only the first chosen subcommand is named, so the --help hint points at that subcommand's
    // own help.
    if (!chosen.empty()) program += " " + chosen[0]->get_name();
    err << app.get_name() << ": " << (chosen.empty() ? "" : chosen[0]->get_name() + ": ")
        << Phrase(error) << "\nRun '" << program << " --help' for more information.\n";
    return kUsageExit;
  }
}

bool ReportSettings(const SettingsLoad& load, const std::string& program, std::ostream& err) {
  for (const SettingsDiagnostic& diagnostic : load.diagnostics) {
    err << program << (diagnostic.error ? ": error: " : ": warning: ") << diagnostic.text << "\n";
  }
  // All diagnostics are printed before the result, so warnings still appear when an error stops
  // the program.
  return load.HasErrors();
}

}  // namespace tenlevel
