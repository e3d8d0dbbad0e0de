#pragma once
// The forms a URL takes on the wire, shared by both request paths: which URL texts are refused, how
// a path and query are written in a request line, and what origin a URL names.

#include <optional>
#include <string>
#include <string_view>

namespace tenlevel {

// True when `url` holds a CR, LF or NUL byte. Such a URL is refused before any request text is
// composed: it could end the request line or a header line (the Referer) early. Pure.
bool HasLineBreakOrNul(std::string_view url);

// `pathAndQuery` as it goes into the request line: a fragment ("#" and after) dropped, every byte
// that a request target may not hold (space, controls, bytes >= 0x80, '"', '<', '>', '\', '^', '`',
// '{', '|', '}', '[', ']', a '%' not followed by two hex digits) percent-encoded, everything else
// kept, so that an already encoded target stays as it is. Pure.
std::string RequestTargetOf(std::string_view pathAndQuery);

// `text` with every byte outside 0-9 A-Z a-z - . _ ~ percent-encoded ("%2F"), so that it stays one
// value wherever it is put: a form field, a path segment. A six-digit code comes out unchanged.
// Pure.
std::string PercentEncode(std::string_view text);

// `url` without the userinfo of its authority ("user:password@" before the host, up to the last "@"
// ahead of the first "/", "?" or "#" after the scheme), which goes to `userinfo` when given (""
// when there is none) as written, percent-escapes and all. The Referer a request sends is made from
// it, so that credentials never travel in a header, to the server or to where it redirects. Pure.
std::string WithoutUserinfo(std::string_view url, std::string* userinfo = nullptr);

// `url` with its path and query in RequestTargetOf's form; the scheme and the authority are kept as
// written. Pure.
std::string WireUrl(std::string_view url);

// Where a URL leads: scheme, host and port as libcurl reads them.
struct UrlOrigin {
  std::string scheme;  // lower-case
  std::string host;    // lower-case; an IPv6 literal keeps its brackets
  long port = 0;       // the scheme's default port when the URL names none

  // "host:port", never with credentials.
  std::string HostWithPort() const { return host + ":" + std::to_string(port); }
  bool operator==(const UrlOrigin&) const = default;
};

// The origin of `url` (a scheme-less URL counts as http); nullopt when libcurl cannot parse it
// (or cannot be loaded, LoadCurl). Thread-safe.
std::optional<UrlOrigin> OriginOf(std::string_view url);

}  // namespace tenlevel
