#include "settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace tenlevel {

const char* const kDevelopmentAccessKey = "tenlevelDevKey017";

namespace {

// Why a value can't be used, or nullopt. The reason never repeats a value that may hold
// credentials.
using Check = std::optional<std::string> (*)(const std::string& value);

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// http:// or https://, then a host: what libcurl needs to reach a service.
bool IsWebUrl(const std::string& url) {
  const std::string lower = Lower(url);
  size_t start = lower.starts_with("http://") ? 7 : lower.starts_with("https://") ? 8 : 0;
  if (start == 0) return false;
  std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  return !authority.empty() && authority[0] != ':' &&
         authority.find_first_of(" \t\r\n") == std::string::npos;
}

std::optional<std::string> CheckServiceUrl(const std::string& url) {
  if (IsWebUrl(url)) return std::nullopt;
  return "not an http:// or https:// URL with a host";
}

std::optional<std::string> CheckQuoteUrl(const std::string& url) {
  return url.empty() ? std::nullopt : CheckServiceUrl(url);
}

std::optional<std::string> CheckQuoteHost(const std::string& host) {
  if (!host.empty() && host.find_first_of("/ \t\r\n") == std::string::npos) return std::nullopt;
  return "wants host[:port], without a scheme or a path";
}

// The largest CA bundle read (the systems' own hold a few hundred KiB).
constexpr off_t kMaxCaFileBytes = 16 * 1024 * 1024;

// The bytes of base64 `text` (whitespace between them skipped, "=" padding at the end); nullopt
// when it holds anything else.
std::optional<std::string> Base64Bytes(std::string_view text) {
  std::string bytes;
  unsigned bits = 0;
  int bitCount = 0;
  bool padding = false;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+' || c == '/') {
      value = c == '+' ? 62 : 63;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      continue;
    } else if (c == '=') {
      padding = true;
      continue;
    } else {
      return std::nullopt;
    }
    if (padding) return std::nullopt;  // data after the padding
    bits = (bits << 6) | static_cast<unsigned>(value);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  return bytes;
}

// True when `der` is one DER SEQUENCE (as every certificate is) whose length fills it exactly.
bool IsOneDerSequence(std::string_view der) {
  if (der.size() < 2 || static_cast<unsigned char>(der[0]) != 0x30) return false;
  const auto first = static_cast<unsigned char>(der[1]);
  if (first < 0x80) return der.size() == 2u + first;
  const size_t lengthBytes = first & 0x7F;
  if (lengthBytes == 0 || lengthBytes > 4 || der.size() < 2 + lengthBytes) return false;
  size_t length = 0;
  for (size_t i = 0; i < lengthBytes; ++i) {
    length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
  }
  return der.size() == 2 + lengthBytes + length;
}

// True when `text` is a PEM bundle that the TLS library can load: at least one certificate block
// ("-----BEGIN CERTIFICATE-----", or TRUSTED or X509 CERTIFICATE), each of them base64 of one DER
// SEQUENCE, every block closed by its END line. Text between blocks is ignored, as the library
// ignores it.
bool IsPemCertificateBundle(std::string_view text) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  constexpr std::string_view kDashes = "-----";
  int certificates = 0;
  for (size_t at = text.find(kBegin); at != std::string_view::npos; at = text.find(kBegin, at)) {
    const size_t labelStart = at + kBegin.size();
    const size_t labelEnd = text.find(kDashes, labelStart);
    if (labelEnd == std::string_view::npos) return false;
    const std::string_view label = text.substr(labelStart, labelEnd - labelStart);
    const std::string end = "-----END " + std::string(label) + "-----";
    const size_t bodyStart = labelEnd + kDashes.size();
    const size_t bodyEnd = text.find(end, bodyStart);
    if (bodyEnd == std::string_view::npos) return false;
    if (label == "CERTIFICATE" || label == "TRUSTED CERTIFICATE" || label == "X509 CERTIFICATE") {
      const std::optional<std::string> der =
          Base64Bytes(text.substr(bodyStart, bodyEnd - bodyStart));
      if (!der || !IsOneDerSequence(*der)) return false;
      ++certificates;
    }
    at = bodyEnd + end.size();
  }
  return certificates > 0;
}

// A CA file must be a PEM bundle the TLS library loads: one it can't would fail every https
// request with a problem of the settings, so it is named at start instead.
std::optional<std::string> CheckCaFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return path + " does not exist";
  if (!S_ISREG(info.st_mode) || access(path.c_str(), R_OK) != 0) {
    return path + " is not a readable file";
  }
  if (info.st_size > kMaxCaFileBytes) return path + " is over 16 MiB: no CA bundle";
  std::ifstream file(path, std::ios::binary);
  if (!file) return path + " is not a readable file";
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!IsPemCertificateBundle(text)) return path + " is not a PEM bundle of certificates";
  return std::nullopt;
}

struct Entry {
  const char* key;       // in the settings file
  const char* variable;  // in the environment
  std::string Settings::*field;
  Check check;  // null: any value will do
};

constexpr Entry kEntries[] = {
    {"service_url", "TENLEVEL_SERVICE_URL", &Settings::serviceUrl, CheckServiceUrl},
    {"access_key", "TENLEVEL_ACCESS_KEY", &Settings::accessKey, nullptr},
    {"quote_host", "TENLEVEL_QUOTE_HOST", &Settings::quoteHost, CheckQuoteHost},
    {"ca_file", "TENLEVEL_CA_FILE", &Settings::caFile, CheckCaFile},
    {"quote_url", "TENLEVEL_QUOTE_URL", &Settings::quoteUrl, CheckQuoteUrl},
    {"proxy", "TENLEVEL_PROXY", &Settings::proxy, nullptr},
    {"record_db", "TENLEVEL_RECORD_DB", &Settings::recordDb, nullptr},
    {"record_user", "TENLEVEL_RECORD_USER", &Settings::recordUser, nullptr},
    {"record_password", "TENLEVEL_RECORD_PASSWORD", &Settings::recordPassword, nullptr},
};
constexpr size_t kEntryCount = std::size(kEntries);

std::string TrimAscii(std::string_view s) {
  const char* space = " \t\r\n";
  size_t begin = s.find_first_not_of(space);
  if (begin == std::string::npos) return "";
  size_t end = s.find_last_not_of(space);
  return std::string(s.substr(begin, end - begin + 1));
}

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : nullptr;
}

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string UnknownKeyText(const std::string& key) {
  const Entry* nearest = nullptr;
  size_t best = 3;  // a likely typo: at most two letters off
  for (const Entry& entry : kEntries) {
    size_t distance = EditDistance(Lower(key), entry.key);
    if (distance < best && distance < key.size()) {
      best = distance;
      nearest = &entry;
    }
  }
  std::string text = key + ": unknown key";
  // An em dash, as UTF-8 bytes: this file's literals are compiled as GBK.
  if (nearest != nullptr) text += std::string(" \xE2\x80\x94 did you mean ") + nearest->key + "?";
  return text;
}

// The file's bytes, or nullopt when there is no file to read. A default file that does not exist
// is no error; anything else that stops the reading is.
std::optional<std::string> ReadFile(const std::string& path, bool mustExist, mode_t& mode,
                                    std::vector<SettingsDiagnostic>& diagnostics) {
  auto fail = [&](const std::string& why) {
    diagnostics.push_back({true, path + ": " + why});
    return std::nullopt;
  };
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT && !mustExist) return std::nullopt;
    return fail(std::string("cannot read: ") + std::strerror(errno));
  }
  struct stat info {};
  std::string bytes;
  bool readable = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  if (readable) {
    mode = info.st_mode;
    char buffer[4096];
    for (ssize_t got; bytes.size() <= kMaxSettingsFileBytes;) {
      got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        readable = got == 0;
        break;
      }
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }
  const int readError = readable ? 0 : S_ISDIR(info.st_mode) ? EISDIR : errno;
  close(fd);
  if (!readable) return fail(std::string("cannot read: ") + std::strerror(readError));
  if (bytes.size() > kMaxSettingsFileBytes) return fail("larger than 64 KiB");
  return bytes;
}

// Applies the file's lines; `where` gets "PATH:LINE" for each key set. Returns the secrets it
// sets, "access_key" and "record_password" in that order ("access_key and record_password" when
// both); "" when none.
std::string ApplyFileText(const std::string& path, const std::string& text, Settings& settings,
                          std::string (&where)[kEntryCount],
                          std::vector<SettingsDiagnostic>& diagnostics) {
  bool holdsKey = false;
  bool holdsPassword = false;
  size_t lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = TrimAscii(std::string_view(text).substr(start, end - start));
    start = end + 1;
    const std::string at = path + ":" + std::to_string(++lineNumber);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      // The line itself is not repeated: it may be a key pasted on its own.
      diagnostics.push_back({false, at + ": not a key = value line"});
      continue;
    }
    const std::string key = TrimAscii(std::string_view(line).substr(0, eq));
    std::string value = TrimAscii(std::string_view(line).substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    auto entry = std::find_if(std::begin(kEntries), std::end(kEntries),
                              [&key](const Entry& e) { return key == e.key; });
    if (entry == std::end(kEntries)) {
      diagnostics.push_back({false, at + ": " + UnknownKeyText(key)});
      continue;
    }
    settings.*(entry->field) = value;
    where[entry - std::begin(kEntries)] = at + ": " + entry->key;
    holdsKey = holdsKey || entry->field == &Settings::accessKey;
    holdsPassword = holdsPassword || entry->field == &Settings::recordPassword;
  }
  if (holdsKey && holdsPassword) return "access_key and record_password";
  return holdsKey ? "access_key" : holdsPassword ? "record_password" : "";
}

}  // namespace

bool SettingsLoad::HasErrors() const {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const SettingsDiagnostic& d) { return d.error; });
}

std::string ConfigFilePath() {
  if (const char* xdg = Env("XDG_CONFIG_HOME")) return std::string(xdg) + "/tenlevel/tenlevel.conf";
  if (const char* home = Env("HOME")) return std::string(home) + "/.config/tenlevel/tenlevel.conf";
  return "";
}

SettingsLoad ReadSettings(const std::string& configFile) {
  SettingsLoad load;
  Settings& settings = load.settings;
  settings = Settings{"http://127.0.0.1:8080/", kDevelopmentAccessKey, "127.0.0.1:8080", ""};
  std::string where[kEntryCount];  // where each setting in force came from; empty: the default

  const std::string path = configFile.empty() ? ConfigFilePath() : configFile;
  mode_t mode = 0;
  std::optional<std::string> text;
  if (!path.empty()) text = ReadFile(path, !configFile.empty(), mode, load.diagnostics);
  const std::string secrets =
      text ? ApplyFileText(path, *text, settings, where, load.diagnostics) : "";
  if (!secrets.empty() && (mode & (S_IRGRP | S_IROTH)) != 0) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
    load.diagnostics.push_back({false, path + ": permissions " + octal + " let others read the " +
                                           secrets + " it holds (chmod 600 " + path + ")"});
  }

  for (size_t i = 0; i < kEntryCount; ++i) {
    if (const char* value = Env(kEntries[i].variable)) {
      settings.*(kEntries[i].field) = value;
      where[i] = kEntries[i].variable;
    }
  }
  for (size_t i = 0; i < kEntryCount; ++i) {
    if (where[i].empty() || kEntries[i].check == nullptr) continue;
    if (auto why = kEntries[i].check(settings.*(kEntries[i].field))) {
      load.diagnostics.push_back({true, where[i] + ": " + *why});
    }
  }
  return load;
}

Settings LoadSettings() { return ReadSettings().settings; }

}  // namespace tenlevel
