// The proxy rule: the caller's proxy, the proxy setting, then the environment's variables.

#include "web/proxy_route.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "text/text.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

// The value of the first of `names` that is set (possibly empty); nullopt when none is.
std::optional<std::string> FirstSetVariable(std::initializer_list<const char*> names) {
  // The order of `names` is their precedence; a variable that is set but empty still stops the
  // search and comes back as "".
  for (const char* name : names) {
    if (const char* value = std::getenv(name)) return std::string(value);
  }
  return std::nullopt;
}

// An IP address as bytes: 4 for IPv4, 16 for IPv6; nullopt for a host name.
struct IpAddress {
  std::array<unsigned char, 16> bytes{};
  int length = 0;
};

std::optional<IpAddress> ReadIp(std::string_view text) {
  // Brackets are stripped so that "[::1]" reads as IPv6; the copy below is needed because
  // inet_pton wants a zero-terminated string.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  const std::string copy(text);
  IpAddress address;
  if (inet_pton(AF_INET, copy.c_str(), address.bytes.data()) == 1) {
    address.length = 4;
  } else if (inet_pton(AF_INET6, copy.c_str(), address.bytes.data()) == 1) {
    address.length = 16;
  } else {
    return std::nullopt;
  }
  return address;
}

// True when the first `bits` bits of `a` and `b` agree (both of one family).
bool SameNetwork(const IpAddress& a, const IpAddress& b, int bits) {
  // A family mismatch or a prefix wider than the address (such as /33 for IPv4) names nothing; a
  // prefix of 0 matches every address of that family.
  if (a.length != b.length || bits < 0 || bits > a.length * 8) return false;
  for (int i = 0; i < bits; ++i) {
    // Bit i sits in byte i / 8 under mask 0x80 >> (i % 8): bit 9 is byte 1, mask 0x40.
    const int mask = 0x80 >> (i % 8);
    if ((a.bytes[i / 8] & mask) != (b.bytes[i / 8] & mask)) return false;
  }
  return true;
}

bool EntryNamesIp(std::string_view entry, const IpAddress& host) {
  const size_t slash = entry.find('/');
  const std::optional<IpAddress> network = ReadIp(entry.substr(0, slash));
  if (!network) return false;
  // Without a "/" the whole address must match: 32 bits for IPv4, 128 for IPv6.
  int bits = network->length * 8;
  if (slash != std::string_view::npos) {
    const std::string_view count = entry.substr(slash + 1);
    if (count.empty() || count.size() > 3 ||
        count.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    bits = std::atoi(std::string(count).c_str());
  }
  return SameNetwork(*network, host, bits);
}

bool EntryNamesHost(std::string_view entry, std::string_view host) {
  if (entry.starts_with('.')) entry.remove_prefix(1);
  if (entry.ends_with('.')) entry.remove_suffix(1);
  if (entry.empty()) return false;
  const std::string name = ToLower(entry);
  // The dot check keeps "example.com" from naming "badexample.com" while it still names
  // "a.example.com".
  if (host == name) return true;
  return host.size() > name.size() && host.ends_with(name) &&
         host[host.size() - name.size() - 1] == '.';
}

}  // namespace

bool NoProxyNames(std::string_view noProxy, std::string_view host) {
  // An IP host is compared only with IP entries and a name only with name entries, lower-cased and
  // without a trailing dot.
  const std::optional<IpAddress> ip = ReadIp(host);
  std::string name = ToLower(host);
  if (name.ends_with('.')) name.pop_back();
  size_t at = 0;
  while (at < noProxy.size()) {
    // Neighbouring separators give empty entries, which are skipped; `at` then passes the end and
    // the loop stops.
    const size_t end = std::min(noProxy.find_first_of(", \t", at), noProxy.size());
    const std::string_view entry = noProxy.substr(at, end - at);
    at = end + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (ip ? EntryNamesIp(entry, *ip) : EntryNamesHost(entry, name)) return true;
  }
  return false;
}

ProxyRoute ChooseProxy(std::string_view scheme, std::string_view host,
                       std::string_view callerProxy) {
  if (!callerProxy.empty()) return {std::string(callerProxy)};
  const std::string setting = WebProxy();
  if (setting == "none") return {};
  if (!setting.empty()) return {setting};

  std::optional<std::string> proxy = ToLower(scheme) == "https"
                                         ? FirstSetVariable({"https_proxy", "HTTPS_PROXY"})
                                         : FirstSetVariable({"http_proxy"});
  if (!proxy) proxy = FirstSetVariable({"all_proxy", "ALL_PROXY"});
  // A set but empty variable means direct and stops the fall-back, so an empty https_proxy hides
  // all_proxy.
  if (!proxy || proxy->empty()) return {};
  const std::optional<std::string> noProxy = FirstSetVariable({"no_proxy", "NO_PROXY"});
  if (noProxy && NoProxyNames(*noProxy, host)) return {};
  return {*proxy};
}

}  // namespace tenlevel
