/*
 * Builds one access-log line from five values: each text field goes through AppendField, which
 * shows an empty text as "-", turns every byte other than a letter, digit or ",._-" into "?" and
 * cuts long text; the status and elapsed microseconds follow.
 */
#include "sim/access_log.h"

namespace tenlevel {
namespace {

constexpr size_t kMaxShown = 48;

void AppendField(std::string& out, std::string_view text) {
  if (text.empty()) {
    out.push_back('-');
    return;
  }
  // Only the first kMaxShown bytes are copied, so a 60-byte code shows 48 characters and then
  // "...".
  for (size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
    const char c = text[i];
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       c == ',' || c == '.' || c == '_' || c == '-';
    out.push_back(plain ? c : '?');
  }
  if (text.size() > kMaxShown) out += "...";
}

}  // namespace

std::string FormatAccessLine(std::string_view method, std::string_view kind, std::string_view code,
                             int status, long long micros) {
  std::string line;
  line.reserve(64);
  AppendField(line, method);
  line.push_back(' ');
  AppendField(line, kind);
  line.push_back(' ');
  AppendField(line, code);
  line.push_back(' ');
  line += std::to_string(status);
  line.push_back(' ');
  line += micros < 0 ? std::string("-") : std::to_string(micros) + "us";
  return line;
}

}  // namespace tenlevel
