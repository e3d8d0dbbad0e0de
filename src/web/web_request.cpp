// WebRequest: the caller's parameters composed into one request for SendRequest, and its reply
// spread over the caller's outputs; the process-wide web settings.

#include "web/web_request.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "text/text.h"
#include "web/curl_api.h"
#include "web/proxy_route.h"
#include "web/url.h"
#include "web/web_outcome.h"

namespace tenlevel {
namespace {

constexpr char kDefaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
std::mutex timeoutsMutex;
WebTimeouts timeouts;

std::mutex caFileMutex;
std::string caFilePath;

std::mutex proxyMutex;
std::string proxySetting;

// The URL to request, built from the parsed parts rather than from the URL text so that the host,
// port and path are exactly the derived ones: libcurl checks the scheme, host and port as parts (a
// host holding "@", "/" or a blank is refused, so none can turn into another authority), and the
// path and query follow in their wire form. `userinfo` ("user:password", as written in the URL)
// goes back in as its parts, so that libcurl uses the credentials for the request as it does for
// any URL that holds them. nullopt when libcurl rejects a part.
std::optional<std::string> MakeLocation(const ParsedUrl& target, const std::string& userinfo) {
  CurlUrl origin(Curl().url());
  if (!origin) return std::nullopt;
  bool ok = Curl().urlSet(origin.get(), CURLUPART_SCHEME, target.secure ? "https" : "http", 0) ==
                CURLUE_OK &&
            Curl().urlSet(origin.get(), CURLUPART_HOST, target.host.c_str(), 0) == CURLUE_OK;
  // Port 0 (no number in the port text) means the scheme's default port.
  if (ok && target.port != 0) {
    ok = Curl().urlSet(origin.get(), CURLUPART_PORT, std::to_string(target.port).c_str(), 0) ==
         CURLUE_OK;
  }
  if (ok && !userinfo.empty()) {
    const size_t colon = userinfo.find(':');
    ok = Curl().urlSet(origin.get(), CURLUPART_USER, userinfo.substr(0, colon).c_str(), 0) ==
         CURLUE_OK;
    if (ok && colon != std::string::npos) {
      ok = Curl().urlSet(origin.get(), CURLUPART_PASSWORD, userinfo.substr(colon + 1).c_str(), 0) ==
           CURLUE_OK;
    }
  }
  char* text = nullptr;
  if (!ok || Curl().urlGet(origin.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr) {
    return std::nullopt;
  }
  std::string location(text);
  Curl().free(text);
  // The whole URL is handed over as text: setting the path as a part would rewrite its escapes.
  if (location.ends_with('/')) location.pop_back();
  return location + RequestTargetOf(target.path);
}

// The agent: the value of a "User-Agent:" line of `headers` (any letter case), else the default.
std::string AgentFrom(const std::string& headers) {
  int at = Find(headers, "User-Agent:", 1, true);
  if (at == -1) return kDefaultAgent;
  int valueAt = at + static_cast<int>(sizeof("User-Agent:") - 1);
  int end = Find(headers, "\r\n", valueAt);
  int count = end == -1 ? static_cast<int>(headers.size()) : end - valueAt;
  return WithoutLineBreaks(Trim(Middle(headers, valueAt, count)));
}

void AppendHeader(std::string& headers, std::string_view line) {
  if (!headers.empty()) headers += "\r\n";
  headers += line;
}

// Appends the default header lines that `headers` lacks (case-sensitive search), then the cookies.
// The Referer is the URL without its credentials.
void AppendDefaultHeaders(std::string& headers, std::string_view url, std::string_view cookies) {
  if (Find(headers, "Accept:") == -1) AppendHeader(headers, "Accept: */*");
  if (Find(headers, "Referer:") == -1) AppendHeader(headers, "Referer: " + WithoutUserinfo(url));
  if (Find(headers, "Accept-Language:") == -1) AppendHeader(headers, "Accept-Language: zh-cn");
  if (Find(headers, "Content-Type:") == -1) {
    AppendHeader(headers, "Content-Type: application/x-www-form-urlencoded");
  }
  if (!cookies.empty()) AppendHeader(headers, "Cookie: " + std::string(cookies));
}

}  // namespace

void SetWebTimeouts(const WebTimeouts& limits) {
  std::lock_guard<std::mutex> lock(timeoutsMutex);
  timeouts = limits;
}

WebTimeouts CurrentWebTimeouts() {
  std::lock_guard<std::mutex> lock(timeoutsMutex);
  return timeouts;
}

void SetWebCaFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(caFileMutex);
  caFilePath = path;
}

std::string WebCaFile() {
  std::lock_guard<std::mutex> lock(caFileMutex);
  return caFilePath;
}

void SetWebProxy(const std::string& proxy) {
  std::lock_guard<std::mutex> lock(proxyMutex);
  proxySetting = proxy;
}

std::string WebProxy() {
  std::lock_guard<std::mutex> lock(proxyMutex);
  return proxySetting;
}

void ApplyWebSettings(const Settings& settings) {
  SetWebCaFile(settings.caFile);
  SetWebProxy(settings.proxy);
}

std::string WebRequestDefaultHeaders(std::string_view url) {
  std::string headers;
  AppendDefaultHeaders(headers, url, {});
  AppendHeader(headers, std::string("User-Agent: ") + kDefaultAgent);
  return headers;
}

std::string WebRequest(std::string_view url, int method, std::string_view postText,
                       std::string* cookies, std::string* receivedCookies, std::string* headers,
                       std::string* responseHeaders, bool noRedirect, std::string* postBytes,
                       std::string_view proxy, WebOutcome* outcome) {
  static constexpr const char* kMethodNames[] = {"GET", "POST", "HEAD"};
  if (method < 0 || method > 2) method = 0;
  const auto fail = [outcome](WebOutcome failed) {
    if (outcome != nullptr) *outcome = std::move(failed);
    return std::string();
  };

  // Until the request can be made, the caller's variables stay as they are. A URL that could
  // break a line of the request is refused before any text is composed from it.
  if (HasLineBreakOrNul(url)) return fail(WebOutcome{WebFailure::kUnusableUrl, 0, 0, {}});
  if (!LoadCurl()) return fail(WebOutcome{WebFailure::kOther, 0, 0, CurlLoadFailure()});
  // The host, port and path are derived from the URL without its credentials, which would
  // otherwise be read as the host; they go into the request URL as parts of their own.
  std::string userinfo;
  const std::string withoutUserinfo = WithoutUserinfo(url, &userinfo);
  std::optional<std::string> location = MakeLocation(ParseRequestUrl(withoutUserinfo), userinfo);
  if (!location) return fail(WebOutcome{WebFailure::kUnusableUrl, 0, 0, {}});

  HttpRequest request;
  request.url = std::move(*location);
  request.method = kMethodNames[method];
  std::string headerText = headers != nullptr ? *headers : std::string();
  request.userAgent = AgentFrom(headerText);
  // A cookie value cannot end its line: CR, LF and NUL bytes are dropped from the line sent.
  AppendDefaultHeaders(headerText, url,
                       cookies != nullptr ? WithoutLineBreaks(*cookies) : std::string());
  for (std::string_view line : SplitViews(headerText, "\r\n"))
    request.headerLines.emplace_back(line);
  std::string body = postBytes != nullptr ? *postBytes : std::string();
  if (method != 0 && body.empty()) body.assign(postText);
  if (method == 1) request.body = body;  // GET and HEAD send none
  request.proxy = proxy;
  const WebTimeouts limits = CurrentWebTimeouts();
  request.limits.connect = limits.connect;
  request.limits.idle = limits.idle;
  request.limits.total = limits.total;
  request.redirects = noRedirect ? Redirects::kNone : Redirects::kSameOrigin;

  HttpReply reply = SendRequest(request);
  if (!reply.started) return fail(std::move(reply.outcome));
  if (outcome != nullptr) *outcome = std::move(reply.outcome);
  if (headers != nullptr) *headers = std::move(headerText);
  if (postBytes != nullptr) *postBytes = std::move(body);
  // A failed transfer counts as one without a header block: no reply headers, no cookies.
  if (responseHeaders != nullptr) {
    *responseHeaders = std::move(reply.statusLine);
    if (!reply.headerLines.empty()) *responseHeaders += "\r\n" + reply.headerLines;
  }
  if (receivedCookies != nullptr) *receivedCookies = reply.cookies;
  if (cookies != nullptr) {
    MergeCookies(*cookies, receivedCookies != nullptr ? *receivedCookies : reply.cookies);
  }
  return reply.complete ? std::move(reply.body) : std::string();
}

}  // namespace tenlevel
