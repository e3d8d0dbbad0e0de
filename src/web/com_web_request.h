#pragma once
// ComWebRequest: the second request path, one HTTP(S) request over libcurl returning the reply as
// text in one of four decodings, with request headers set one by one, cookies in and out, the
// reply's headers and status, a proxy with credentials, time-outs and an optional request session.
//
// The request goes through SendRequest (request_core.h): server certificates are always verified
// (with the extra CA file of SetWebCaFile, if any), a reply over kMaxReplyBytes is a failure, and a
// stop request of the calling worker aborts the transfer. The proxy is the one ChooseProxy
// (proxy_route.h) picks; how a call went is the outcome a caller may ask for.

#include <optional>
#include <string>
#include <string_view>

#include "web/request_core.h"

namespace tenlevel {

// How the reply bytes become the result text.
enum class ResponseDecoding : int {
  Raw = 0,             // the bytes up to the first zero byte, as GBK text
  Utf8 = 1,            // Utf8ToCp936 of the bytes
  UnicodeEscapes = 2,  // DecodeUnicodeEscapes of the Raw text
  UrlEncodedUtf8 = 3,  // UrlDecodeUtf8 of the Raw text; also every value other than 0, 1 and 2
};

// The request method of a method number: 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 DELETE, 5 OPTIONS,
// 6 TRACE, 7 CONNECT; any other number GET. Pure.
std::string_view ComMethodName(int method);

// The time-out in milliseconds each stage of a request gets: timeoutSeconds x 1000 for
// timeoutSeconds >= 1, none (libcurl's own defaults) for -1, WebTimeouts::comStage (15000 unless
// SetWebTimeouts changed it) for anything else. Thread-safe.
std::optional<long> StageTimeoutMilliseconds(int timeoutSeconds);

// The result text of `bytes` under `decoding`. Pure; thread-safe.
std::string DecodeReply(std::string_view bytes, ResponseDecoding decoding);

// Appends to `headers` (CRLF-separated lines) each default request header line whose marker it
// lacks, as ComWebRequest does for `headers` below; with "" it gives the lines a request to `url`
// sends when its caller sets none. Pure.
void CompleteHeaders(std::string& headers, std::string_view url);

// The request ComWebRequest composes for `url`, `method` and `body` with every other parameter
// left unset: the default header lines of CompleteHeaders, the stage time-outs of
// StageTimeoutMilliseconds(0), redirects followed to any host, the proxy of the web settings, a
// handle of its own. A caller sets further fields by name (redirects, session) and sends it with
// SendRequest; the reply's body is then the bytes ComWebRequest would decode. Thread-safe.
HttpRequest ComRequest(std::string_view url, int method = 0, std::string_view body = {});

// Sends one request to `url` (http or https) and returns the reply body as text by `decoding`.
// Parameters after `url` may be left unset: a null pointer, an empty text, 0, except
// `proxyCredentialTarget` (1 when unset).
// - `method`: ComMethodName. The body is `postBytes` when not empty, else `postText`, as their
//   bytes; a HEAD request sends none.
// - `headers` (in/out): request header lines separated by CRLF; the default lines ("Accept: */*",
//   "Referer: " + url without its credentials (WithoutUserinfo), "Accept-Language: zh-cn", the
//   User-Agent line, "Content-Type: application/x-www-form-urlencoded") whose marker the text lacks
//   (case-sensitive search) are appended to it in that order, also on failure. Each line is set as
//   one header, name and value trimmed of spaces; a later line of the same name (any letter case)
//   replaces the earlier one in its place; a line whose name is empty or not a header name is
//   skipped; CR and LF bytes left in a value are dropped.
// - `cookies` (in/out): sent as a "Cookie" header when not empty (set before the header lines, so
//   a Cookie line of `headers` replaces it); on return merged with the received ones
//   (MergeCookies).
// - `receivedCookies`, `responseHeaders` (header lines without the status line, separated by CRLF,
//   "Set-Cookie" spelt so in any letter case), `status` and `responseBytes` (the body exactly as
//   received) are written on every call.
// - `url`: a URL holding a CR, LF or NUL byte is refused (kUnusableUrl) and nothing is changed;
//   otherwise its path and query go on the wire in RequestTargetOf's form (url.h). Redirects are
//   followed (unless `noRedirect`) to any host, at most 10, never from https to http.
// - `proxy`: "host:port" of an http proxy (or a proxy URL); "" follows the proxy setting and the
//   environment (ChooseProxy). Credentials are used only
//   when both `proxy` and `proxyUser` are not empty: for the proxy when `proxyCredentialTarget` is
//   1, for the server when it is 0 (other values: none). They are never logged or reported.
// - `timeoutSeconds`: StageTimeoutMilliseconds, for connecting and for every wait for reply data;
//   the whole request gets four times that (none for -1).
// - `requestObject`: a session whose handle (and so its open connection) the call reuses; null
//   uses a handle of the call's own. The caller keeps ownership.
// On failure (no connection, time-out, refused proxy or certificate, a reply over the cap) the
// result, `responseBytes`, `responseHeaders` and `receivedCookies` are empty and `status` is 0;
// `cookies` is still merged with nothing. When no handle can be made or libcurl cannot be loaded
// (kOther, detail CurlLoadFailure(): curl_api.h), nothing is changed and the result is empty.
// `outcome`, when given, receives how the request went (web_outcome.h) on every call. Blocking;
// thread-safe as long as no session is used by two calls at once.
std::string ComWebRequest(std::string_view url, int method = 0, std::string_view postText = {},
                          std::string* cookies = nullptr, std::string* receivedCookies = nullptr,
                          std::string* headers = nullptr, std::string* responseHeaders = nullptr,
                          int* status = nullptr, bool noRedirect = false,
                          std::string_view postBytes = {}, std::string_view proxy = {},
                          int timeoutSeconds = 0, std::string_view proxyUser = {},
                          std::string_view proxyPassword = {}, int proxyCredentialTarget = 1,
                          RequestSession* requestObject = nullptr,
                          std::string* responseBytes = nullptr,
                          ResponseDecoding decoding = ResponseDecoding::Raw,
                          WebOutcome* outcome = nullptr);

}  // namespace tenlevel
