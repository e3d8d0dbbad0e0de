// WebRequest over libcurl: one easy handle per call, no state between calls.

#include "web/web_request.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "text/text.h"
#include "web/curl_transfer.h"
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
// path and query follow in their wire form. nullopt when libcurl rejects a part.
std::optional<std::string> MakeLocation(const ParsedUrl& target) {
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
void AppendDefaultHeaders(std::string& headers, std::string_view url, std::string_view cookies) {
  if (Find(headers, "Accept:") == -1) AppendHeader(headers, "Accept: */*");
  if (Find(headers, "Referer:") == -1) AppendHeader(headers, "Referer: " + std::string(url));
  if (Find(headers, "Accept-Language:") == -1) AppendHeader(headers, "Accept-Language: zh-cn");
  if (Find(headers, "Content-Type:") == -1) {
    AppendHeader(headers, "Content-Type: application/x-www-form-urlencoded");
  }
  if (!cookies.empty()) AppendHeader(headers, "Cookie: " + std::string(cookies));
}

// The header lines to send: the CRLF-separated lines of `headers`, without stray CR or LF bytes.
HeaderList MakeHeaderList(const std::string& headers) {
  HeaderList list;
  for (std::string_view view : SplitViews(headers, "\r\n")) {
    std::string line = WithoutLineBreaks(view);
    if (!line.empty() && !AppendHeaderLine(list, line)) return nullptr;
  }
  // libcurl would add its own Accept and Content-Type when our text has no such line, and an
  // "Expect: 100-continue" for larger bodies; a name with an empty value stops that.
  for (const char* suppressed : {"Accept:", "Content-Type:", "Expect:"}) {
    if (!AppendHeaderLine(list, suppressed)) return nullptr;
  }
  return list;
}

// The method a redirect leaves: 303 turns every method but HEAD into GET, and 301 and 302 turn a
// POST into GET, as user agents do; 307 and 308 keep the method and its body.
int MethodAfterRedirect(int method, long status) {
  if (status == 303 && method != 2) return 0;
  if ((status == 301 || status == 302) && method == 1) return 0;
  return method;
}

void SetMethod(CURL* curl, int method, const std::string& body) {
  switch (method) {
    case 1:
      CurlSetOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      CurlSetOption(curl, CURLOPT_POSTFIELDS, body.data());
      break;
    case 2:
      // A HEAD reply has no body to read, and a body sent with HEAD has no meaning to a server.
      CurlSetOption(curl, CURLOPT_NOBODY, 1L);
      break;
    default:
      CurlSetOption(curl, CURLOPT_HTTPGET, 1L);
      break;
  }
  if (method != 2) CapAnnouncedLength(curl);
}

// Runs the transfer and records its outcome; true when a complete reply arrived.
//
// Redirects are followed here, not by libcurl: only a target of the same scheme, host and port is
// requested, so the body (with the access key) and the cookies never reach another origin. A
// redirect elsewhere ends the request with kRedirectRefused before anything is sent there.
bool Perform(CURL* curl, std::string location, int method, const std::string& body, bool secure,
             bool noRedirect, const ProxyRoute& route, const std::string& agent,
             curl_slist* headerList, CurlReply& reply) {
  SetSharedOptions(curl, reply, secure, false, route);
  CurlSetOption(curl, CURLOPT_HTTPHEADER, headerList);
  CurlSetOption(curl, CURLOPT_USERAGENT, agent.c_str());  // unused when a User-Agent line exists
  const WebTimeouts limits = CurrentWebTimeouts();
  CurlSetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  CurlSetOption(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  CurlSetOption(curl, CURLOPT_LOW_SPEED_TIME,
                std::max(1L, static_cast<long>((limits.idle.count() + 999) / 1000)));
  SetMethod(curl, method, body);

  // The total limit covers the whole chain of redirects, so each hop gets what is left of it.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limits.total;
  for (int redirects = 0;; ++redirects) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    CurlSetOption(curl, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(left.count())));
    CurlSetOption(curl, CURLOPT_URL, location.c_str());  // libcurl keeps its own copy
    const CURLcode code = Curl().easyPerform(curl);
    WebOutcome outcome = TransferOutcome(curl, code, reply);
    char* next = nullptr;
    if (code == CURLE_OK && !noRedirect && outcome.status >= 300 && outcome.status < 400) {
      CurlGetInfo(curl, CURLINFO_REDIRECT_URL, &next);
    }
    if (next == nullptr) {
      SetLastWebOutcome(std::move(outcome));
      return code == CURLE_OK;
    }
    const std::optional<UrlOrigin> from = OriginOf(location);
    const std::optional<UrlOrigin> to = OriginOf(next);
    if (!from || !to || *from != *to) {
      outcome.failure = WebFailure::kRedirectRefused;
      outcome.detail = !to ? std::string("an unusable URL")
                       : from && from->scheme != to->scheme
                           ? to->scheme + "://" + to->HostWithPort()
                           : to->HostWithPort();
      SetLastWebOutcome(std::move(outcome));
      return false;
    }
    if (redirects == kMaxRedirects) {
      SetLastWebOutcome(WebOutcome{WebFailure::kOther, outcome.status, 0, "too many redirects"});
      return false;
    }
    location = next;
    const int nextMethod = MethodAfterRedirect(method, outcome.status);
    if (nextMethod != method) SetMethod(curl, nextMethod, body);
    method = nextMethod;
  }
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
                       std::string_view proxy) {
  if (method < 0 || method > 2) method = 0;

  // Until the request can be made, the caller's variables stay as they are. A URL that could
  // break a line of the request is refused before any text is composed from it.
  if (HasLineBreakOrNul(url)) {
    SetLastWebOutcome(WebOutcome{WebFailure::kUnusableUrl, 0, 0, {}});
    return {};
  }
  if (!LoadCurl()) {
    SetLastWebOutcome(WebOutcome{WebFailure::kOther, 0, 0, CurlLoadFailure()});
    return {};
  }
  ParsedUrl target = ParseRequestUrl(url);
  std::optional<std::string> location = MakeLocation(target);
  EasyHandle curl(Curl().easyInit());
  if (!location || !curl) {
    SetLastWebOutcome(location ? WebOutcome{WebFailure::kOther, 0, 0, "out of memory"}
                               : WebOutcome{WebFailure::kUnusableUrl, 0, 0, {}});
    return {};
  }

  std::string ownHeaders;
  std::string& headerText = headers != nullptr ? *headers : ownHeaders;
  std::string agent = AgentFrom(headerText);
  // A cookie value cannot end its line: CR, LF and NUL bytes are dropped from the line sent.
  AppendDefaultHeaders(headerText, url,
                       cookies != nullptr ? WithoutLineBreaks(*cookies) : std::string());

  std::string ownBody;
  std::string& body = postBytes != nullptr ? *postBytes : ownBody;
  if (method != 0 && body.empty()) body.assign(postText);

  CurlReply reply;
  HeaderList headerList = MakeHeaderList(headerText);
  if (!headerList) SetLastWebOutcome(WebOutcome{WebFailure::kOther, 0, 0, "out of memory"});
  const ProxyRoute route = ChooseProxy(target.secure ? "https" : "http", target.host, proxy);
  bool complete = headerList && Perform(curl.get(), *location, method, body, target.secure,
                                        noRedirect, route, agent, headerList.get(), reply);

  // A failed transfer counts as one without a header block: no reply headers, no cookies.
  std::string block = complete ? NormaliseSetCookie(reply.headerBlock) : std::string();
  std::string ownReceived;
  std::string& received = receivedCookies != nullptr ? *receivedCookies : ownReceived;
  received = CollectSetCookies(block);
  if (responseHeaders != nullptr) *responseHeaders = std::move(block);
  if (cookies != nullptr) MergeCookies(*cookies, received);
  return complete ? std::move(reply.body) : std::string();
}

}  // namespace tenlevel
