/*
 * Builds a recorder's identity and queue file path from the host name, process id, UTC clock and
 * environment, and assigns codes to parts with a hash.
 */
#include "record/store_places.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace tenlevel::record {
namespace {

// The 32-bit FNV-1a offset basis and prime; changing either moves codes into different parts.
constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string RecorderHost() {
  char host[256] = {};
  // Passing one byte less than the buffer into the zeroed array keeps the name terminated even if
  // gethostname truncates it without a NUL.
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string name;
  for (const char* c = host; *c != '\0'; ++c) {
    const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                       (*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == '_';
    if (plain) name.push_back(*c);
  }
  return name.empty() ? "host" : name;
}

std::string NewRecorderIdentity() {
  // Being atomic gives each concurrent call its own count; the first identity gets 1.
  static std::atomic<long long> started{0};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return RecorderHost() + "-" + std::to_string(getpid()) + "-" + stamp + "-" +
         std::to_string(++started);
}

std::string QueuePath(const std::string& identity) {
  std::string data = EnvText("XDG_DATA_HOME");
  if (data.empty()) {
    const std::string home = EnvText("HOME");
    if (home.empty()) return "";
    data = home + "/.local/share";
  }
  return data + "/tenlevel/queue-" + identity + ".sqlite";
}

uint32_t ShardOf(const std::string& code, uint32_t parts) {
  uint32_t hash = kFnvOffset;
  for (unsigned char byte : code) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  // The hash wraps modulo 2^32. A `parts` of 0 is treated as 1, which puts every code in part 0.
  return hash % (parts == 0 ? 1 : parts);
}

}  // namespace tenlevel::record
