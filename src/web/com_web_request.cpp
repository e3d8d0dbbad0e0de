// ComWebRequest: the caller's parameters composed into one request for SendRequest, and its reply
// spread over the caller's outputs.

#include "web/com_web_request.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "text/text.h"
#include "web/decodings.h"
#include "web/request_core.h"
#include "web/url.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

// A request passes four stages (resolve, connect, send, receive), each bounded by the stage time;
// the whole request is bounded by their sum, so that a server dripping a byte a second, which no
// stage limit trips, still ends.
constexpr long kStages = 4;

struct HeaderField {
  std::string name;
  std::string value;
};

bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// True when two header names (IsHeaderName: ASCII only) are the same in any letter case.
bool SameHeaderName(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Sets one header the way a request object does: a header already set under the same name (any
// letter case) takes the new line in its place.
void SetRequestHeader(std::vector<HeaderField>& fields, std::string_view name,
                      std::string_view value) {
  HeaderField field{Trim(name), WithoutLineBreaks(Trim(value))};
  if (!IsHeaderName(field.name)) return;
  for (HeaderField& existing : fields) {
    if (SameHeaderName(existing.name, field.name)) {
      existing = std::move(field);
      return;
    }
  }
  fields.push_back(std::move(field));
}

void AppendDefaultLine(std::string& headers, std::string_view marker, const std::string& line) {
  if (Find(headers, marker) != -1) return;
  if (!headers.empty()) headers += "\r\n";
  headers += line;
}

}  // namespace

void CompleteHeaders(std::string& headers, std::string_view url) {
  AppendDefaultLine(headers, "Accept:", "Accept: */*");
  AppendDefaultLine(headers, "Referer:", "Referer: " + WithoutUserinfo(url));
  AppendDefaultLine(headers, "Accept-Language:", "Accept-Language: zh-cn");
  AppendDefaultLine(
      headers, "User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  AppendDefaultLine(headers, "Content-Type:", "Content-Type: application/x-www-form-urlencoded");
}

namespace {

// The header fields to send: the cookies, then every line of `headers`.
std::vector<HeaderField> HeaderFieldsOf(const std::string& headers, const std::string& cookies) {
  std::vector<HeaderField> fields;
  if (!cookies.empty()) SetRequestHeader(fields, "Cookie", cookies);
  for (std::string_view line : SplitViews(headers, "\r\n")) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;  // no name: the header is not set
    SetRequestHeader(fields, line.substr(0, colon), line.substr(colon + 1));
  }
  return fields;
}

// The header lines of `fields` as the request sends them ("Name;" is an empty value).
std::vector<std::string> HeaderLinesOf(const std::vector<HeaderField>& fields) {
  std::vector<std::string> lines;
  lines.reserve(fields.size());
  for (const HeaderField& field : fields) {
    lines.push_back(field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
  }
  return lines;
}

// The time limits of `timeoutSeconds`: every stage (connecting, each wait for reply data) gets
// StageTimeoutMilliseconds, the whole request four times that; -1 sets none.
RequestLimits LimitsOf(int timeoutSeconds) {
  const std::optional<long> milliseconds = StageTimeoutMilliseconds(timeoutSeconds);
  if (!milliseconds) return {};
  return RequestLimits{std::chrono::milliseconds(*milliseconds),
                       std::chrono::milliseconds(*milliseconds),
                       std::chrono::milliseconds(*milliseconds * kStages)};
}

// The request ComWebRequest sends for `url` with `headers` (completed already) and `cookies`; the
// other parameters keep their defaults.
HttpRequest Compose(std::string_view url, int method, std::string_view body,
                    const std::string& headers, const std::string& cookies, int timeoutSeconds) {
  HttpRequest request;
  request.url = WireUrl(url);
  request.method = ComMethodName(method);
  request.body = body;
  request.headerLines = HeaderLinesOf(HeaderFieldsOf(headers, cookies));
  request.limits = LimitsOf(timeoutSeconds);
  return request;
}

}  // namespace

std::string_view ComMethodName(int method) {
  static constexpr std::string_view kNames[] = {"GET",    "POST",    "HEAD",  "PUT",
                                                "DELETE", "OPTIONS", "TRACE", "CONNECT"};
  return method >= 0 && method < 8 ? kNames[method] : kNames[0];
}

std::optional<long> StageTimeoutMilliseconds(int timeoutSeconds) {
  if (timeoutSeconds == -1) return std::nullopt;
  if (timeoutSeconds >= 1) return static_cast<long>(timeoutSeconds) * 1000;
  return static_cast<long>(CurrentWebTimeouts().comStage.count());
}

std::string DecodeReply(std::string_view bytes, ResponseDecoding decoding) {
  switch (decoding) {
    case ResponseDecoding::Raw:
      return BytesToText(bytes);
    case ResponseDecoding::Utf8:
      return Utf8ToCp936(bytes);
    case ResponseDecoding::UnicodeEscapes:
      return DecodeUnicodeEscapes(BytesToText(bytes));
    default:
      return UrlDecodeUtf8(BytesToText(bytes));
  }
}

HttpRequest ComRequest(std::string_view url, int method, std::string_view body) {
  std::string headers;
  CompleteHeaders(headers, url);
  return Compose(url, method, body, headers, {}, 0);
}

std::string ComWebRequest(std::string_view url, int method, std::string_view postText,
                          std::string* cookies, std::string* receivedCookies, std::string* headers,
                          std::string* responseHeaders, int* status, bool noRedirect,
                          std::string_view postBytes, std::string_view proxy, int timeoutSeconds,
                          std::string_view proxyUser, std::string_view proxyPassword,
                          int proxyCredentialTarget, RequestSession* requestObject,
                          std::string* responseBytes, ResponseDecoding decoding,
                          WebOutcome* outcome) {
  // A URL that could break a line of the request (the Referer line is made from it) is refused
  // before any text is composed from it.
  if (HasLineBreakOrNul(url)) {
    if (outcome != nullptr) *outcome = WebOutcome{WebFailure::kUnusableUrl, 0, 0, {}};
    return {};
  }
  std::string headerText = headers != nullptr ? *headers : std::string();
  CompleteHeaders(headerText, url);
  std::string cookieText = cookies != nullptr ? *cookies : std::string();
  HttpRequest request = Compose(url, method, postBytes.empty() ? postText : postBytes, headerText,
                                cookieText, timeoutSeconds);
  if (noRedirect) request.redirects = Redirects::kNone;
  request.proxy = proxy;
  if (!proxy.empty() && !proxyUser.empty() &&
      (proxyCredentialTarget == 0 || proxyCredentialTarget == 1)) {
    request.credentialsFor =
        proxyCredentialTarget == 1 ? CredentialsFor::kProxy : CredentialsFor::kServer;
    request.user = proxyUser;
    request.password = proxyPassword;
  }
  request.session = requestObject;
  HttpReply reply = SendRequest(request);
  if (outcome != nullptr) *outcome = reply.outcome;
  // A request that never started (no handle, no libcurl) changes nothing of the caller's.
  if (!reply.started) return {};

  if (headers != nullptr) *headers = std::move(headerText);
  // No cookie sent and none received leaves nothing to merge.
  if (!cookieText.empty() || !reply.cookies.empty()) MergeCookies(cookieText, reply.cookies);
  if (cookies != nullptr) *cookies = std::move(cookieText);
  if (receivedCookies != nullptr) *receivedCookies = std::move(reply.cookies);
  if (responseHeaders != nullptr) *responseHeaders = std::move(reply.headerLines);
  if (status != nullptr) *status = reply.complete ? static_cast<int>(reply.outcome.status) : 0;
  std::string result = DecodeReply(reply.body, decoding);
  if (responseBytes != nullptr) *responseBytes = std::move(reply.body);
  return result;
}

}  // namespace tenlevel
