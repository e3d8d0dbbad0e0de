/*
 * Builds the Settings by starting from built-in defaults, overlaying the config file's keys, then
 * overlaying any non-empty environment variables, so the environment wins over the file and the
 * file over the defaults. The file parser is line-based and ignores anything it does not
 * recognise.
 */
#include "app/settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tenlevel {

const char* const kDevelopmentAccessKey = "tenlevelDevKey017";

namespace {

// A string of only spaces, tabs and line ends gives "".
std::string TrimAscii(const std::string& s) {
  const char* space = " \t\r\n";
  size_t begin = s.find_first_not_of(space);
  if (begin == std::string::npos) return "";
  size_t end = s.find_last_not_of(space);
  return s.substr(begin, end - begin + 1);
}

// A variable set to the empty string counts as unset.
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

}  // namespace

std::string ConfigFilePath() {
  if (const char* xdg = Env("XDG_CONFIG_HOME")) return std::string(xdg) + "/tenlevel/tenlevel.conf";
  if (const char* home = Env("HOME")) return std::string(home) + "/.config/tenlevel/tenlevel.conf";
  // With neither variable set there is no path, and LoadSettings skips the file.
  return "";
}

void ApplyConfigText(const std::string& text, Settings& settings) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = TrimAscii(line);
    // Lines starting with "#", ";" or "[" are skipped whole; a "#" later in a line stays part of
    // the value.
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = TrimAscii(line.substr(0, eq));
    std::string value = TrimAscii(line.substr(eq + 1));
    // One pair of surrounding quotes is removed: "\"a b\"" becomes "a b", while a lone "\"" stays
    // as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // Unknown keys are ignored; a key given twice keeps its last value.
    if (key == "service_url") settings.serviceUrl = value;
    else if (key == "access_key") settings.accessKey = value;
    else if (key == "quote_host") settings.quoteHost = value;
    else if (key == "ca_file") settings.caFile = value;
    else if (key == "quote_url") settings.quoteUrl = value;
    else if (key == "proxy") settings.proxy = value;
  }
}

Settings LoadSettings() {
  // The first four fields are filled in order; quoteUrl and proxy stay empty.
  Settings settings{"http://127.0.0.1:8080/", kDevelopmentAccessKey, "127.0.0.1:8080", ""};
  if (std::string path = ConfigFilePath(); !path.empty()) {
    std::ifstream file(path);
    if (file) {
      std::stringstream text;
      text << file.rdbuf();
      ApplyConfigText(text.str(), settings);
    }
  }
  if (const char* v = Env("TENLEVEL_SERVICE_URL")) settings.serviceUrl = v;
  if (const char* v = Env("TENLEVEL_ACCESS_KEY")) settings.accessKey = v;
  if (const char* v = Env("TENLEVEL_QUOTE_HOST")) settings.quoteHost = v;
  if (const char* v = Env("TENLEVEL_CA_FILE")) settings.caFile = v;
  if (const char* v = Env("TENLEVEL_QUOTE_URL")) settings.quoteUrl = v;
  if (const char* v = Env("TENLEVEL_PROXY")) settings.proxy = v;
  return settings;
}

}  // namespace tenlevel
