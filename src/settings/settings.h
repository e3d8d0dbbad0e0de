#pragma once
// Program settings: environment first, then the settings file ($XDG_CONFIG_HOME/tenlevel/
// tenlevel.conf, or ~/.config/tenlevel/tenlevel.conf, or the file a program's --config names),
// then the defaults.

#include <string>
#include <vector>

namespace tenlevel {

struct Settings {
  std::string serviceUrl;  // data service base URL
  std::string accessKey;   // never printed, logged or shown
  std::string quoteHost;   // public quote host[:port]
  std::string caFile;      // extra CA bundle (PEM) for https; empty = the system's
  // Public quote base URL such as "https://host/"; the lookup appends "list=<symbol>". Empty: the
  // quote host over http.
  std::string quoteUrl = {};
  // Proxy for both request paths: "http://[user:password@]host:port", "socks5h://host:port" and
  // the other forms libcurl reads; "none" = direct; empty = the standard proxy variables. May hold
  // credentials: never printed, logged or shown.
  std::string proxy = {};
  // Where the recorder stores: a SQLite file (UTF-8 path) or "clickhouse://host[:port]/database"
  // ("clickhouses://" over https). Empty: the window records into its default file.
  std::string recordDb = {};
  // The ClickHouse store's user and password: sent to that server only, never printed, logged,
  // shown or stored.
  std::string recordUser = {};
  std::string recordPassword = {};
};

// The development access key; the simulated service uses it too by default.
extern const char* const kDevelopmentAccessKey;

// The largest settings file read.
inline constexpr size_t kMaxSettingsFileBytes = 64 * 1024;

// Something the loader has to say about the settings. The loader never prints: each program shows
// these its own way.
struct SettingsDiagnostic {
  // An error means a setting can't be used (or the file can't be read); the programs refuse to
  // run with it. A warning leaves the settings usable.
  bool error = false;
  // UTF-8, one line, never holding the access key, a proxy or URL credentials. It names where the
  // setting came from: "PATH:LINE: servce_url: unknown key — did you mean service_url?",
  // "TENLEVEL_CA_FILE: /x.pem does not exist", "PATH: readable by others, yet it holds access_key
  // (chmod 600 PATH)".
  std::string text;
};

struct SettingsLoad {
  Settings settings;
  // The file's warnings in line order, then the unusable values.
  std::vector<SettingsDiagnostic> diagnostics;
  bool HasErrors() const;
};

// Reads the settings from the environment, the settings file and the defaults. `configFile` names
// the settings file to read instead of the default one; it must be readable, while a default file
// that does not exist is simply skipped. File lines are `key = value` (a value in double quotes
// loses them); `#` and `;` start comment lines; [sections] are ignored. Diagnostics:
//   - warning: a line that is no `key = value`, an unknown key (with the nearest known one when
//     it is a likely typo), a file that holds access_key or record_password and can be read by
//     group or others;
//   - error: a file that exists but can't be read or is larger than kMaxSettingsFileBytes, an
//     unusable value of the setting in force (service_url or quote_url without an http:// or
//     https:// scheme and a host, a quote_host with a scheme, path or space, a ca_file that isn't
//     a readable PEM bundle of certificates).
// Never throws; reads at most kMaxSettingsFileBytes + 1 bytes. Thread-safe when the environment
// is not changed meanwhile.
SettingsLoad ReadSettings(const std::string& configFile = "");

// ReadSettings().settings: for programs and tools that show no diagnostics.
Settings LoadSettings();

// The default settings file's path (may not exist); empty when neither XDG_CONFIG_HOME nor HOME
// is set.
std::string ConfigFilePath();

}  // namespace tenlevel
