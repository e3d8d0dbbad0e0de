#pragma once
// Program settings: environment first, then $XDG_CONFIG_HOME/tenlevel/tenlevel.conf (or
// ~/.config/tenlevel/tenlevel.conf), then the defaults.

#include <string>

namespace tenlevel {

struct Settings {
  std::string serviceUrl;  // data service base URL
  std::string accessKey;   // never printed, logged or shown
  std::string quoteHost;   // public quote host[:port]
  std::string caFile;      // extra CA bundle for https; empty = the system's
  // Public quote base URL such as "https://host/"; the lookup appends "list=<symbol>". Empty: the
  // quote host over http.
  std::string quoteUrl = {};
  // Proxy for both request paths: "http://[user:password@]host:port", "socks5h://host:port" and
  // the other forms libcurl reads; "none" = direct; empty = the standard proxy variables. May hold
  // credentials: never printed, logged or shown.
  std::string proxy = {};
};

// The development access key; the simulated service uses it too by default.
extern const char* const kDevelopmentAccessKey;

// Reads the settings. Never fails: unreadable files and unset keys fall back to the defaults.
// Config file lines are `key = value`; `#` and `;` start comments; [sections] are ignored.
Settings LoadSettings();

// Parses config-file text into `settings`, overriding only the keys it names.
void ApplyConfigText(const std::string& text, Settings& settings);

// The config file's path (may not exist).
std::string ConfigFilePath();

}  // namespace tenlevel
