#pragma once
// WebRequest: one HTTP(S) request, returning the reply body; and the web settings every request
// follows.
//
// Each call sends one request through SendRequest (request_core.h) on a libcurl easy handle of
// its own. Certificates are verified (with the extra CA file of SetWebCaFile, if any); a reply
// body over kMaxReplyBytes is a failure; connecting, an idle transfer and the whole request are
// bounded (WebTimeouts); a stop request of the calling worker (worker_context.h) aborts the
// transfer, and a pause of its pool parks it. The proxy is the one ChooseProxy (proxy_route.h)
// picks. A failed request gives an empty result; how it went is the outcome a caller may ask for.

#include <chrono>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "web/request_core.h"

namespace tenlevel {

// The time limits of both request paths.
struct WebTimeouts {
  std::chrono::milliseconds connect{30000};  // WebRequest: making the connection
  // WebRequest: a request with no byte moving either way for this long ends (RequestLimits::idle),
  // so that a silent data service fails at 30 s.
  std::chrono::milliseconds idle{30000};
  // WebRequest: the whole request, redirects included. The idle limit alone never ends a server
  // that drips one byte a second; a data-service reply is small, so a minute is ample.
  std::chrono::milliseconds total{60000};
  // ComWebRequest: the stage time-out when the caller gives none (StageTimeoutMilliseconds).
  std::chrono::milliseconds comStage{15000};
};

// Replaces the process-wide time limits; requests that start afterwards use them. The defaults
// suit the real services; tests shorten them. Thread-safe.
void SetWebTimeouts(const WebTimeouts& timeouts);
WebTimeouts CurrentWebTimeouts();

// Sets the extra CA bundle used for https by WebRequest and ComWebRequest (empty: none).
// Thread-safe; call it at start.
void SetWebCaFile(const std::string& path);
std::string WebCaFile();

// Sets the proxy setting both request paths follow (ChooseProxy in proxy_route.h): a proxy URL,
// "none" for direct connections, or empty for the standard proxy variables. The text may hold
// credentials; it is never printed or logged. Thread-safe; call it at start.
void SetWebProxy(const std::string& proxy);
std::string WebProxy();

// Applies the web settings of `settings` (CA file, proxy) to every later request. Thread-safe.
void ApplyWebSettings(const Settings& settings);

// The four derivations of a request URL.
struct ParsedUrl {
  std::string hostWithPort;  // lower-case
  std::string host;          // lower-case, without the port
  int port = 80;             // 0 when the port text is not a number
  std::string path;          // from the first "/" after the host, as the caller wrote it
  bool secure = false;       // the URL begins with "https"
};
ParsedUrl ParseRequestUrl(std::string_view url);

// The header lines (CRLF-separated) that WebRequest sends to `url` when its caller gives no headers
// and no cookies: Accept, Referer, Accept-Language, Content-Type and the User-Agent line. Pure.
std::string WebRequestDefaultHeaders(std::string_view url);

// Sends one request. Every parameter after `url` may be omitted; a null pointer is an omitted
// parameter, which `cookies` tells apart from an empty one. `method` 0 = GET, 1 = POST, 2 = HEAD
// (others: GET); HEAD sends no body.
// - A URL holding a CR, LF or NUL byte is refused (kUnusableUrl) before any text is composed. The
//   path and query go on the wire in RequestTargetOf's form (url.h). Credentials in the URL
//   ("user:password@host") are used for the request (Basic, as libcurl uses a URL's), never sent
//   elsewhere; the Referer line is the URL without them.
// - CR, LF and NUL bytes in `cookies` and inside a line of `headers` are dropped from what is
//   sent, so no text can add a header line.
// - Redirects (unless `noRedirect`) are followed to the same scheme, host and port only, at most
//   10, within the total time limit; 303 (and 301/302 after a POST) continue with GET, 307 and
//   308 with the same method and body. A redirect anywhere else ends the request with
//   kRedirectRefused (detail: the target's host:port) and nothing is sent there.
// - `proxy` ("host:port" or a proxy URL) overrides the proxy setting and the environment.
// In/out parameters (`cookies`, `headers`, `postBytes`) are changed in the caller's variables; out
// parameters are written when given. `responseHeaders` receives the last response's header lines
// separated by CRLF (status line first, no final CRLF). Returns the reply body bytes (possibly
// holding zero bytes). On failure the result is empty; when the URL cannot be used or libcurl
// cannot be loaded (kOther, detail CurlLoadFailure(): curl_api.h) nothing is changed, otherwise
// `responseHeaders` and `receivedCookies` become "" and `cookies` is merged with nothing.
// `outcome`, when given, receives how the request went (web_outcome.h) on every call.
// Thread-safe; blocking.
std::string WebRequest(std::string_view url, int method = 0, std::string_view postText = {},
                       std::string* cookies = nullptr, std::string* receivedCookies = nullptr,
                       std::string* headers = nullptr, std::string* responseHeaders = nullptr,
                       bool noRedirect = false, std::string* postBytes = nullptr,
                       std::string_view proxy = {}, WebOutcome* outcome = nullptr);

// Merges `receivedCookies` into `cookies` (both changed in place: spaces removed, received first,
// surviving old ones after, "=deleted" items dropped, exact repeats dropped). Returns the new
// `cookies`.
std::string MergeCookies(std::string& cookies, std::string& receivedCookies);

// The cookies set by a raw header block (CRLF-separated lines; "Set-Cookie" in any letter case):
// "name=value" items joined by "; ", "" when there are none. Pure; thread-safe.
std::string CollectSetCookies(std::string_view responseHeaders);

// `headerBlock` with every "Set-Cookie" in any letter case spelt "Set-Cookie". Pure; thread-safe.
std::string NormaliseSetCookie(std::string_view headerBlock);

}  // namespace tenlevel
