// The request URL: the four derivations of WebRequest, and the wire forms both paths share.

#include "web/url.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "text/text.h"
#include "web/curl_api.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bytes a request target holds as they are (RFC 3986 pchar, "/" and "?"); "%" is checked apart.
bool IsTargetByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::string_view("-._~!$&'()*+,;=:@/?").find(static_cast<char>(c)) !=
             std::string_view::npos;
}

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (Curl().urlGet(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  Curl().free(text);
  return copy;
}

}  // namespace

// The four derivations are written with the text rules on purpose: the host, port and path must
// come out exactly as those rules cut them, odd URLs included. An IPv6 literal is the one
// exception: its colons are not a port's, so the host ends at its closing bracket.
ParsedUrl ParseRequestUrl(std::string_view url) {
  ParsedUrl parsed;
  std::string lower = ToLower(url);
  parsed.secure = Left(lower, 5) == "https";

  std::string normalised = lower;
  if (normalised.empty() || normalised.back() != '/') normalised += '/';
  std::string prefix = "https://";
  if (Left(normalised, 8) != prefix) {
    prefix = "http://";
    if (Find(normalised, prefix) == -1) normalised = prefix + normalised;
  }
  parsed.hostWithPort = TextBetween(normalised, prefix, "/");

  const std::string& hostWithPort = parsed.hostWithPort;
  const size_t bracket = hostWithPort.starts_with('[') ? hostWithPort.find(']') : std::string::npos;
  if (bracket != std::string::npos) {
    parsed.host = hostWithPort.substr(0, bracket + 1);
    const bool portGiven = hostWithPort.size() > bracket + 1 && hostWithPort[bracket + 1] == ':';
    parsed.port = portGiven       ? TextToInt(hostWithPort.substr(bracket + 2))
                  : parsed.secure ? 443
                                  : 80;
  } else {
    int colon = Find(hostWithPort, ":");
    parsed.host = colon == -1 ? hostWithPort : Left(hostWithPort, colon - 1);
    int lastColon = FindLast(hostWithPort, ":");
    if (lastColon != -1) {
      parsed.port =
          TextToInt(Middle(hostWithPort, lastColon + 1, static_cast<int>(hostWithPort.size())));
    } else {
      parsed.port = parsed.secure ? 443 : 80;
    }
  }

  // The path keeps the caller's letter case, so it is cut from the URL as given.
  int hostStart = Find(url, prefix, 1, true);
  hostStart = hostStart == -1 ? 1 : hostStart + static_cast<int>(prefix.size());
  int hostAt = Find(url, parsed.host, hostStart, true);
  int slash = hostAt == -1 ? -1 : Find(url, "/", hostAt + static_cast<int>(parsed.host.size()));
  parsed.path = slash == -1 ? "/" : Middle(url, slash, static_cast<int>(url.size()));
  return parsed;
}

bool HasLineBreakOrNul(std::string_view url) {
  return url.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string RequestTargetOf(std::string_view pathAndQuery) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  pathAndQuery = pathAndQuery.substr(0, pathAndQuery.find('#'));
  std::string target;
  target.reserve(pathAndQuery.size());
  for (size_t i = 0; i < pathAndQuery.size(); ++i) {
    const auto c = static_cast<unsigned char>(pathAndQuery[i]);
    const bool escape = c == '%' && i + 2 < pathAndQuery.size() &&
                        IsHexDigit(pathAndQuery[i + 1]) && IsHexDigit(pathAndQuery[i + 2]);
    if (IsTargetByte(c) || escape) {
      target += static_cast<char>(c);
    } else {
      target += '%';
      target += kHex[c >> 4];
      target += kHex[c & 0x0F];
    }
  }
  return target;
}

std::string WithoutUserinfo(std::string_view url, std::string* userinfo) {
  const size_t scheme = url.find("://");
  const bool hasScheme = scheme != std::string_view::npos && url.find_first_of("/?#") == scheme + 1;
  const size_t authorityStart = hasScheme ? scheme + 3 : 0;
  const size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
  const size_t at = url.substr(authorityStart, authorityEnd - authorityStart).rfind('@');
  if (userinfo != nullptr) userinfo->clear();
  if (at == std::string_view::npos) return std::string(url);
  if (userinfo != nullptr) userinfo->assign(url.substr(authorityStart, at));
  return std::string(url.substr(0, authorityStart)) +
         std::string(url.substr(authorityStart + at + 1));
}

std::string WireUrl(std::string_view url) {
  size_t scheme = url.find("://");
  size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  size_t targetStart = url.find_first_of("/?#", authorityStart);
  if (targetStart == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, targetStart)) + RequestTargetOf(url.substr(targetStart));
}

namespace {

// The origin of `url` by libcurl's parser; see OriginOf.
std::optional<UrlOrigin> ParseOrigin(std::string_view url) {
  if (!LoadCurl()) return std::nullopt;
  CurlUrl parsed(Curl().url());
  if (!parsed) return std::nullopt;
  const std::string text(url);
  if (Curl().urlSet(parsed.get(), CURLUPART_URL, text.c_str(),
                    CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  UrlOrigin origin;
  origin.scheme = ToLower(UrlPart(parsed.get(), CURLUPART_SCHEME, 0));
  origin.host = ToLower(UrlPart(parsed.get(), CURLUPART_HOST, 0));
  origin.port = std::atol(UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
  if (origin.host.empty()) return std::nullopt;
  return origin;
}

}  // namespace

std::optional<UrlOrigin> OriginOf(std::string_view url) {
  // A worker asks for the same URL's origin at every request of a run of lookups: the last
  // answer of each thread is kept, so that such a run parses its URL once.
  struct LastOrigin {
    std::string url;  // "" until a URL's origin was found
    UrlOrigin origin;
  };
  thread_local LastOrigin last;
  if (!last.url.empty() && last.url == url) return last.origin;
  std::optional<UrlOrigin> origin = ParseOrigin(url);
  if (origin) last = LastOrigin{std::string(url), *origin};
  return origin;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (unsigned char c : text) {
    const bool unreserved = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                            (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHexDigits[c >> 4];
      encoded += kHexDigits[c & 0x0F];
    }
  }
  return encoded;
}

}  // namespace tenlevel
