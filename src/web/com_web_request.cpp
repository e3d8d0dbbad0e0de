// ComWebRequest over libcurl: the request's own handle, or the caller's session handle reset to
// defaults (libcurl keeps its open connections across the reset).

#include "web/com_web_request.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "text/text.h"
#include "web/curl_transfer.h"
#include "web/decodings.h"
#include "web/proxy_route.h"
#include "web/request_session.h"
#include "web/url.h"
#include "web/web_request.h"
#include "web/web_transport.h"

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

// Sets one header the way a request object does: a header already set under the same name (any
// letter case) takes the new line in its place.
void SetRequestHeader(std::vector<HeaderField>& fields, std::string_view name,
                      std::string_view value) {
  HeaderField field{Trim(name), WithoutLineBreaks(Trim(value))};
  if (!IsHeaderName(field.name)) return;
  const std::string lowerName = ToLower(field.name);
  for (HeaderField& existing : fields) {
    if (ToLower(existing.name) == lowerName) {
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
  AppendDefaultLine(headers, "Referer:", "Referer: " + std::string(url));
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

// The header list libcurl sends: `fields`, then markers that keep libcurl from adding an Accept,
// Content-Type or Expect header of its own. Null when libcurl is out of memory.
HeaderList MakeHeaderList(const std::vector<HeaderField>& fields) {
  HeaderList list;
  for (const HeaderField& field : fields) {
    // "Name;" is libcurl's spelling of a header sent with an empty value.
    std::string text = field.value.empty() ? field.name + ";" : field.name + ": " + field.value;
    if (!AppendHeaderLine(list, text)) return nullptr;
  }
  for (const char* name : {"Accept", "Content-Type", "Expect"}) {
    bool named = std::any_of(fields.begin(), fields.end(), [name](const HeaderField& field) {
      return ToLower(field.name) == ToLower(name);
    });
    if (!named && !AppendHeaderLine(list, std::string(name) + ":")) return nullptr;
  }
  return list;
}

void SetMethodAndBody(CURL* curl, int method, const std::string& body) {
  const std::string_view name = ComMethodName(method);
  if (name == "HEAD") {
    // A HEAD reply has no body to read, and a body sent with HEAD has no meaning to a server.
    CurlSetOption(curl, CURLOPT_NOBODY, 1L);
    return;
  }
  CapAnnouncedLength(curl);
  // libcurl's own verb is GET without a body and POST with one; any other verb replaces it.
  const bool sendsBody = !body.empty() || name == "POST" || name == "PUT";
  if (sendsBody) {
    CurlSetOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    CurlSetOption(curl, CURLOPT_COPYPOSTFIELDS, body.data());
  } else {
    CurlSetOption(curl, CURLOPT_HTTPGET, 1L);
  }
  if (name != (sendsBody ? "POST" : "GET")) {
    CurlSetOption(curl, CURLOPT_CUSTOMREQUEST, std::string(name).c_str());
  }
}

void SetTimeouts(CURL* curl, int timeoutSeconds) {
  std::optional<long> milliseconds = StageTimeoutMilliseconds(timeoutSeconds);
  if (!milliseconds) return;
  CurlSetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, *milliseconds);
  // Waiting for reply data: a transfer that moves no byte for the whole stage time gives up.
  CurlSetOption(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  CurlSetOption(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, *milliseconds / 1000));
  CurlSetOption(curl, CURLOPT_TIMEOUT_MS, *milliseconds * kStages);
}

void SetCredentials(CURL* curl, std::string_view proxy, std::string_view user,
                    std::string_view password, int target) {
  if (proxy.empty() || user.empty()) return;
  const std::string userText(user);
  const std::string passwordText(password);
  if (target == 1) {
    CurlSetOption(curl, CURLOPT_PROXYUSERNAME, userText.c_str());
    CurlSetOption(curl, CURLOPT_PROXYPASSWORD, passwordText.c_str());
    CurlSetOption(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
  } else if (target == 0) {
    CurlSetOption(curl, CURLOPT_USERNAME, userText.c_str());
    CurlSetOption(curl, CURLOPT_PASSWORD, passwordText.c_str());
    CurlSetOption(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  }
}

// The reply's header lines without the status line.
std::string HeaderLines(const std::string& headerBlock) {
  size_t lineEnd = headerBlock.find("\r\n");
  return lineEnd == std::string::npos ? std::string() : headerBlock.substr(lineEnd + 2);
}

// A request for CarryOverCurl: what ComWebRequest composed and the caller's transfer settings.
struct CurlSend {
  std::string_view url;  // as the caller gave it
  const std::string& wireUrl;
  int method;
  const std::string& body;
  const std::vector<HeaderField>& fields;
  bool noRedirect;
  std::string_view proxy;
  int timeoutSeconds;
  std::string_view proxyUser;
  std::string_view proxyPassword;
  int proxyCredentialTarget;
};

// Carries a request over libcurl on `curl`, which is reset to defaults afterwards.
TransportReply CarryOverCurl(CURL* curl, const CurlSend& send) {
  const bool secure = ToLower(Left(send.url, 5)) == "https";
  const std::optional<UrlOrigin> origin = OriginOf(send.wireUrl);
  const ProxyRoute route =
      ChooseProxy(origin ? origin->scheme : std::string(secure ? "https" : "http"),
                  origin ? origin->host : std::string(), send.proxy);
  TransportReply carried;
  carried.outcome = WebOutcome{WebFailure::kOther, 0, 0, "out of memory"};
  CurlReply reply;
  HeaderList headerList = MakeHeaderList(send.fields);
  if (headerList) {
    SetSharedOptions(curl, reply, secure, !send.noRedirect, route);
    CurlSetOption(curl, CURLOPT_URL, send.wireUrl.c_str());
    CurlSetOption(curl, CURLOPT_HTTPHEADER, headerList.get());
    SetMethodAndBody(curl, send.method, send.body);
    SetTimeouts(curl, send.timeoutSeconds);
    SetCredentials(curl, send.proxy, send.proxyUser, send.proxyPassword,
                   send.proxyCredentialTarget);
    CURLcode result = Curl().easyPerform(curl);
    carried.outcome = TransferOutcome(curl, result, reply);
    carried.complete = result == CURLE_OK;
  }
  // A session's handle outlives this call: it must keep no pointer into it (its connections stay).
  Curl().easyReset(curl);
  if (carried.complete) {
    carried.headerLines = HeaderLines(reply.headerBlock);
    carried.body = std::move(reply.body);
  }
  return carried;
}

// Carries a request over an installed transport, holding its reply to the size cap.
TransportReply CarryOver(WebTransport& transport, const std::string& wireUrl, int method,
                         const std::string& body, const std::vector<HeaderField>& fields) {
  TransportRequest request;
  request.url = wireUrl;
  request.method = ComMethodName(method);
  if (request.method != "HEAD") request.body = body;
  for (const HeaderField& field : fields)
    request.headerLines.push_back(field.name + ": " + field.value);
  TransportReply carried = transport.Carry(request);
  if (carried.complete && carried.body.size() > kMaxReplyBytes) {
    carried = TransportReply();
    carried.outcome.failure = WebFailure::kTooLarge;
  }
  if (!carried.complete) {
    carried.headerLines.clear();
    carried.body.clear();
  }
  return carried;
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

std::string ComWebRequest(std::string_view url, int method, std::string_view postText,
                          std::string* cookies, std::string* receivedCookies, std::string* headers,
                          std::string* responseHeaders, int* status, bool noRedirect,
                          std::string_view postBytes, std::string_view proxy, int timeoutSeconds,
                          std::string_view proxyUser, std::string_view proxyPassword,
                          int proxyCredentialTarget, RequestSession* requestObject,
                          std::string* responseBytes, ResponseDecoding decoding) {
  // A URL that could break a line of the request (the Referer line is made from it) is refused
  // before any text is composed from it.
  if (HasLineBreakOrNul(url)) {
    SetLastWebOutcome(WebOutcome{WebFailure::kUnusableUrl, 0, 0, {}});
    return {};
  }
  WebTransport* transport = InstalledWebTransport();
  EasyHandle ownHandle;
  CURL* curl = nullptr;
  if (transport == nullptr) {
    if (!LoadCurl()) {
      SetLastWebOutcome(WebOutcome{WebFailure::kOther, 0, 0, CurlLoadFailure()});
      return {};
    }
    if (requestObject != nullptr) {
      curl = static_cast<CURL*>(requestObject->Handle());
      if (curl != nullptr) Curl().easyReset(curl);
    } else {
      ownHandle.reset(Curl().easyInit());
      curl = ownHandle.get();
    }
    if (curl == nullptr) {
      SetLastWebOutcome(WebOutcome{WebFailure::kOther, 0, 0, "out of memory"});
      return {};
    }
  }

  std::string ownHeaders;
  std::string& headerText = headers != nullptr ? *headers : ownHeaders;
  CompleteHeaders(headerText, url);
  std::string ownCookies;
  std::string& cookieText = cookies != nullptr ? *cookies : ownCookies;

  const std::string wireUrl = WireUrl(url);
  const std::string body(postBytes.empty() ? postText : postBytes);
  const std::vector<HeaderField> fields = HeaderFieldsOf(headerText, cookieText);
  TransportReply reply =
      transport != nullptr
          ? CarryOver(*transport, wireUrl, method, body, fields)
          : CarryOverCurl(
                curl, CurlSend{url, wireUrl, method, body, fields, noRedirect, proxy,
                               timeoutSeconds, proxyUser, proxyPassword, proxyCredentialTarget});
  SetLastWebOutcome(reply.outcome);
  const long code = reply.complete ? reply.outcome.status : 0;

  std::string block = NormaliseSetCookie(reply.headerLines);
  std::string received = CollectSetCookies(block);
  // No cookie sent and none received leaves nothing to merge.
  if (!cookieText.empty() || !received.empty()) MergeCookies(cookieText, received);
  if (receivedCookies != nullptr) *receivedCookies = std::move(received);
  if (responseHeaders != nullptr) *responseHeaders = std::move(block);
  if (status != nullptr) *status = static_cast<int>(code);
  std::string result = DecodeReply(reply.body, decoding);
  if (responseBytes != nullptr) *responseBytes = std::move(reply.body);
  return result;
}

}  // namespace tenlevel
