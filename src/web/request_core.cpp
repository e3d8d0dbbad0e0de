// SendRequest: one easy handle set up, performed, read and classed for every request path.

#include "web/request_core.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "runtime/worker_context.h"
#include "text/text.h"
#include "web/curl_api.h"
#include "web/proxy_route.h"
#include "web/request_session.h"
#include "web/url.h"
#include "web/web_request.h"
#include "web/web_transport.h"

namespace tenlevel {
namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const { Curl().easyCleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { Curl().slistFreeAll(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// The idle watch's clock: the kernel's coarse monotonic clock, which has a resolution of a few
// milliseconds (ample for limits of seconds) and is read without reading the hardware clock. The
// watch looks at it at every progress callback of every request, where the precise clock cost a
// lookup more than the rest of its bookkeeping on machines whose clock is slow to read.
struct IdleClock {
  using rep = std::int64_t;
  using period = std::nano;
  using duration = std::chrono::duration<rep, period>;
  using time_point = std::chrono::time_point<IdleClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
  }
};

// What the callbacks collect of a transfer: the last response of a redirect chain (the ones before
// it are dropped) and what the outcome needs besides libcurl's getters.
struct Collected {
  using Clock = IdleClock;
  std::string headerBlock;  // header lines separated by CRLF, status line first, no final CRLF
  std::string body;
  bool viaProxy = false;
  char errorText[CURL_ERROR_SIZE] = {};  // libcurl's error buffer
  // Set when a callback met an exception and ended the transfer: the kOther detail it leaves.
  std::optional<std::string> fault;
  // The idle limit (RequestLimits::idle), and what it watches: when a byte last moved and how
  // many had moved each way by then in the current transfer (header lines counted apart: they
  // are not in libcurl's progress counts).
  std::optional<std::chrono::milliseconds> idleLimit;
  Clock::time_point lastMove{};
  curl_off_t movedDown = 0;
  curl_off_t movedUp = 0;
  size_t headerLinesRead = 0;  // by OnHeaderLine
  size_t headerLinesSeen = 0;  // by OnProgress when it last noted a move
  bool idleRanOut = false;     // the idle limit ended the transfer

  // A transfer (the first, or one after a redirect) starts: nothing has moved in it yet.
  void StartTransfer() {
    lastMove = Clock::now();
    movedDown = 0;
    movedUp = 0;
    headerLinesSeen = headerLinesRead;
  }
};

// Runs `step` for a libcurl callback, which must not let an exception through into C: one that
// comes is noted in `collected` and `aborted` is returned, which ends the transfer.
template <typename Result, typename Step>
Result Guarded(Collected& collected, Result aborted, Step step) noexcept {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    collected.fault = "out of memory";
  } catch (...) {
    collected.fault = "";
  }
  return aborted;
}

size_t OnHeaderLine(char* data, size_t size, size_t count, void* userData) {
  auto& collected = *static_cast<Collected*>(userData);
  return Guarded(collected, size_t{0}, [&]() -> size_t {
    const size_t length = size * count;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      collected.headerBlock.clear();
      collected.body.clear();
    }
    ++collected.headerLinesRead;  // a move, noted by the next progress callback
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) return length;
    if (collected.headerBlock.size() + line.size() + 2 > kMaxReplyBytes) return 0;
    if (!collected.headerBlock.empty()) collected.headerBlock += "\r\n";
    collected.headerBlock += line;
    return length;
  });
}

size_t OnBodyBytes(char* data, size_t size, size_t count, void* userData) {
  auto& collected = *static_cast<Collected*>(userData);
  return Guarded(collected, size_t{0}, [&]() -> size_t {
    const size_t length = size * count;
    if (length > kMaxReplyBytes - collected.body.size()) return 0;  // over the cap: abort
    collected.body.append(data, length);
    return length;
  });
}

// Called by libcurl at least once a second during the transfer, on the calling thread. Ends the
// transfer on a stop request and when the idle limit runs out.
int OnProgress(void* userData, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto& collected = *static_cast<Collected*>(userData);
  return Guarded(collected, 1, [&] {
    SafePoint();
    if (CurrentStopToken().stop_requested()) return 1;
    const Collected::Clock::time_point now = Collected::Clock::now();
    if (downloaded != collected.movedDown || uploaded != collected.movedUp ||
        collected.headerLinesRead != collected.headerLinesSeen) {
      collected.movedDown = downloaded;
      collected.movedUp = uploaded;
      collected.headerLinesSeen = collected.headerLinesRead;
      collected.lastMove = now;
    }
    if (collected.idleLimit && now - collected.lastMove >= *collected.idleLimit) {
      collected.idleRanOut = true;
      return 1;
    }
    return 0;
  });
}

// Appends `line` to `list`. False when libcurl is out of memory; `list` then stays as it was.
bool AppendHeaderLine(HeaderList& list, const std::string& line) {
  curl_slist* grown = Curl().slistAppend(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

// True when `line` sets the header `name`: the text before its ":" or ";" is `name` in any
// letter case.
bool NamesHeader(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || (line[name.size()] != ':' && line[name.size()] != ';')) {
    return false;
  }
  return std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// The header list libcurl sends: the request's lines, then markers that keep libcurl from adding an
// Accept, Content-Type or Expect line of its own. Null when libcurl is out of memory.
HeaderList MakeHeaderList(const std::vector<std::string>& lines) {
  HeaderList list;
  for (const std::string& text : lines) {
    const std::string line = WithoutLineBreaks(text);
    if (!line.empty() && !AppendHeaderLine(list, line)) return nullptr;
  }
  for (const char* name : {"Accept", "Content-Type", "Expect"}) {
    const bool named = std::any_of(lines.begin(), lines.end(), [name](const std::string& line) {
      return NamesHeader(line, name);
    });
    if (!named && !AppendHeaderLine(list, std::string(name) + ":")) return nullptr;
  }
  return list;
}

void SetMethod(CURL* curl, const std::string& method, const std::string& body) {
  if (method == "HEAD") {
    // A HEAD reply has no body to read, and a body sent with HEAD has no meaning to a server.
    CurlSetOption(curl, CURLOPT_NOBODY, 1L);
    return;
  }
  // The body cap fails an announced length before the body is read (the body callback catches
  // the others); HEAD is left out, its announced length has no body behind it.
  CurlSetOption(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
  // libcurl's own verb is GET without a body and POST with one; any other verb replaces it.
  const bool sendsBody = !body.empty() || method == "POST" || method == "PUT";
  if (sendsBody) {
    CurlSetOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    CurlSetOption(curl, CURLOPT_POSTFIELDS, body.data());  // the request outlives the transfer
  } else {
    CurlSetOption(curl, CURLOPT_HTTPGET, 1L);
  }
  const bool ownVerb = method == (sendsBody ? "POST" : "GET");
  CurlSetOption(curl, CURLOPT_CUSTOMREQUEST, ownVerb ? nullptr : method.c_str());
}

// The connect limit is libcurl's; the idle limit is watched by OnProgress, the total by Perform.
void SetLimits(CURL* curl, const RequestLimits& limits, Collected& collected) {
  if (limits.connect) {
    CurlSetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect->count()));
  }
  collected.idleLimit = limits.idle;
}

void SetCredentials(CURL* curl, const HttpRequest& request) {
  if (request.credentialsFor == CredentialsFor::kProxy) {
    CurlSetOption(curl, CURLOPT_PROXYUSERNAME, request.user.c_str());
    CurlSetOption(curl, CURLOPT_PROXYPASSWORD, request.password.c_str());
    CurlSetOption(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
  } else if (request.credentialsFor == CredentialsFor::kServer) {
    CurlSetOption(curl, CURLOPT_USERNAME, request.user.c_str());
    CurlSetOption(curl, CURLOPT_PASSWORD, request.password.c_str());
    CurlSetOption(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  }
}

// Sets on `curl` everything of `request` but its URL, time-outs and method, and the safe forms
// every request keeps.
void SetOptions(CURL* curl, const HttpRequest& request, bool secure, const ProxyRoute& route,
                curl_slist* headerList, Collected& collected) {
  CurlSetOption(curl, CURLOPT_NOSIGNAL, 1L);
  CurlSetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  CurlSetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  CurlSetOption(curl, CURLOPT_FOLLOWLOCATION, request.redirects == Redirects::kAny ? 1L : 0L);
  CurlSetOption(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  CurlSetOption(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  CurlSetOption(curl, CURLOPT_PATH_AS_IS, 1L);
  // The route is decided once, by ChooseProxy: libcurl must not read the environment again, so
  // the proxy is always set ("" is direct) and its own no-proxy list is always empty.
  CurlSetOption(curl, CURLOPT_PROXY, route.proxy.c_str());  // libcurl keeps its own copy
  CurlSetOption(curl, CURLOPT_NOPROXY, "");
  CurlSetOption(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  collected.viaProxy = route.viaProxy();

  CurlSetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  CurlSetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // The extra bundle adds to the system's: libcurl keeps its default CA directory beside it.
  const std::string caFile = WebCaFile();
  if (!caFile.empty()) CurlSetOption(curl, CURLOPT_CAINFO, caFile.c_str());

  CurlSetOption(curl, CURLOPT_ERRORBUFFER, collected.errorText);
  CurlSetOption(curl, CURLOPT_NOPROGRESS, 0L);
  CurlSetOption(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  CurlSetOption(curl, CURLOPT_XFERINFODATA, &collected);
  CurlSetOption(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  CurlSetOption(curl, CURLOPT_HEADERDATA, &collected);
  CurlSetOption(curl, CURLOPT_WRITEFUNCTION, OnBodyBytes);
  CurlSetOption(curl, CURLOPT_WRITEDATA, &collected);

  CurlSetOption(curl, CURLOPT_HTTPHEADER, headerList);
  // Unused when a header line names the agent.
  if (!request.userAgent.empty()) CurlSetOption(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  SetLimits(curl, request.limits, collected);
  SetCredentials(curl, request);
}

// The outcome of a transfer on `curl` that curl_easy_perform ended with `code`: its status, the
// failure class, and for a time-out the seconds it ran.
WebOutcome TransferOutcome(CURL* curl, CURLcode code, const Collected& collected) {
  long status = 0;
  CurlGetInfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t micros = 0;
  CurlGetInfo(curl, CURLINFO_TOTAL_TIME_T, &micros);
  const int seconds = static_cast<int>(std::max<curl_off_t>(1, (micros + 500000) / 1000000));

  TransferFacts facts;
  facts.viaProxy = collected.viaProxy;
  CurlGetInfo(curl, CURLINFO_HTTP_CONNECTCODE, &facts.connectStatus);
  CurlGetInfo(curl, CURLINFO_PROXY_ERROR, &facts.proxyError);
  long requestBytes = 0;
  CurlGetInfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes);
  facts.requestSent = requestBytes > 0;
  facts.errorText = collected.errorText;
  // A redirect libcurl would not follow leaves the refused target as the effective URL.
  char* effectiveUrl = nullptr;
  if (code == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status < 400 &&
      CurlGetInfo(curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK &&
      effectiveUrl != nullptr) {
    if (std::optional<UrlOrigin> target = OriginOf(effectiveUrl)) {
      facts.refusedRedirect = target->scheme + "://" + target->HostWithPort();
    }
  }
  WebOutcome outcome =
      OutcomeOfTransfer(code, status, seconds, CurrentStopToken().stop_requested(), facts);
  if (collected.fault && code != CURLE_OK && outcome.failure != WebFailure::kCancelled) {
    outcome.failure = WebFailure::kOther;
    outcome.detail = *collected.fault;
  } else if (collected.idleRanOut && code == CURLE_ABORTED_BY_CALLBACK &&
             outcome.failure != WebFailure::kCancelled) {
    // Named by the limit that ran out, as libcurl's own time-outs are named by the time they took.
    const auto limit = collected.idleLimit->count();
    outcome = WebOutcome{WebFailure::kTimedOut,
                         status,
                         static_cast<int>(std::max<long long>(1, (limit + 999) / 1000)),
                         {}};
  }
  return outcome;
}

// The method a redirect leaves: 303 turns every method but HEAD into GET, and 301 and 302 turn a
// POST into GET, as user agents do; 307 and 308 keep the method and its body.
std::string MethodAfterRedirect(const std::string& method, long status) {
  if (status == 303 && method != "HEAD") return "GET";
  if ((status == 301 || status == 302) && method == "POST") return "GET";
  return method;
}

// Performs the request on `curl`, set up but for URL, time-out and method; true when a complete
// reply arrived. With Redirects::kSameOrigin the redirects are followed here rather than by
// libcurl, so that only a target of the same origin is ever asked.
bool Perform(CURL* curl, const HttpRequest& request, Collected& collected, WebOutcome& outcome) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::string location = request.url;
  std::string method = request.method;
  const std::string noBody;
  SetMethod(curl, method, request.body);
  for (int redirects = 0;; ++redirects) {
    // The total limit covers the whole chain of redirects, so each hop gets what is left of it.
    if (request.limits.total) {
      std::chrono::milliseconds left = *request.limits.total;
      if (redirects > 0)
        left -= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      CurlSetOption(curl, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(left.count())));
    }
    CurlSetOption(curl, CURLOPT_URL, location.c_str());  // libcurl keeps its own copy
    collected.StartTransfer();
    const CURLcode code = Curl().easyPerform(curl);
    outcome = TransferOutcome(curl, code, collected);
    char* next = nullptr;
    if (code == CURLE_OK && request.redirects == Redirects::kSameOrigin && outcome.status >= 300 &&
        outcome.status < 400) {
      CurlGetInfo(curl, CURLINFO_REDIRECT_URL, &next);
    }
    if (next == nullptr) return code == CURLE_OK;
    const std::optional<UrlOrigin> from = OriginOf(location);
    const std::optional<UrlOrigin> to = OriginOf(next);
    if (!from || !to || *from != *to) {
      outcome.failure = WebFailure::kRedirectRefused;
      outcome.detail = !to ? std::string("an unusable URL")
                       : from && from->scheme != to->scheme
                           ? to->scheme + "://" + to->HostWithPort()
                           : to->HostWithPort();
      return false;
    }
    if (redirects == kMaxRedirects) {
      outcome = WebOutcome{WebFailure::kOther, outcome.status, 0, "too many redirects"};
      return false;
    }
    location = next;
    std::string nextMethod = MethodAfterRedirect(method, outcome.status);
    if (nextMethod != method)
      SetMethod(curl, nextMethod, nextMethod == "GET" ? noBody : request.body);
    method = std::move(nextMethod);
  }
}

// Carries `request` over libcurl on `curl` (the session's handle, or one of the request's own).
HttpReply CarryOverCurl(CURL* curl, const HttpRequest& request) {
  HttpReply reply;
  reply.started = true;
  reply.outcome = WebOutcome{WebFailure::kOther, 0, 0, "out of memory"};
  const bool secure = ToLower(Left(request.url, 5)) == "https";
  const std::optional<UrlOrigin> origin = OriginOf(request.url);
  const ProxyRoute route =
      ChooseProxy(origin ? origin->scheme : std::string(secure ? "https" : "http"),
                  origin ? origin->host : std::string(), request.proxy);
  Collected collected;
  HeaderList headerList = MakeHeaderList(request.headerLines);
  if (headerList) {
    SetOptions(curl, request, secure, route, headerList.get(), collected);
    reply.complete = Perform(curl, request, collected, reply.outcome);
  }
  // A session's handle outlives this call: it must keep no pointer into it (its connections stay).
  // A handle of the request's own is cleaned up as it is: a reset would also drop NOSIGNAL, and
  // the clean-up would then set and restore the SIGPIPE handler around it.
  if (request.session != nullptr) Curl().easyReset(curl);
  if (reply.complete) {
    const size_t lineEnd = collected.headerBlock.find("\r\n");
    reply.statusLine = collected.headerBlock.substr(0, lineEnd);
    if (lineEnd != std::string::npos) reply.headerLines = collected.headerBlock.substr(lineEnd + 2);
    reply.body = std::move(collected.body);
  }
  return reply;
}

// Carries `request` over an installed transport, guarding the reply as libcurl's is guarded.
HttpReply CarryOver(WebTransport& transport, const HttpRequest& request) {
  HttpReply reply = transport.Carry(request);
  reply.started = true;
  if (reply.complete && reply.body.size() > kMaxReplyBytes) {
    reply = HttpReply();
    reply.outcome.failure = WebFailure::kTooLarge;
    reply.started = true;
  }
  if (!reply.complete) {
    reply.statusLine.clear();
    reply.headerLines.clear();
    reply.body.clear();
  }
  return reply;
}

}  // namespace

std::string WithoutLineBreaks(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n' && c != '\0') kept += c;
  }
  return kept;
}

HttpReply SendRequest(const HttpRequest& request) {
  HttpReply reply;
  if (HasLineBreakOrNul(request.url)) {
    reply.outcome.failure = WebFailure::kUnusableUrl;
    return reply;
  }
  if (WebTransport* transport = InstalledWebTransport()) {
    reply = CarryOver(*transport, request);
  } else {
    if (!LoadCurl()) {
      reply.outcome = WebOutcome{WebFailure::kOther, 0, 0, CurlLoadFailure()};
      return reply;
    }
    EasyHandle ownHandle;
    CURL* curl = nullptr;
    if (request.session != nullptr) {
      curl = static_cast<CURL*>(request.session->Handle());
      if (curl != nullptr) Curl().easyReset(curl);
    } else {
      ownHandle.reset(Curl().easyInit());
      curl = ownHandle.get();
    }
    if (curl == nullptr) {
      reply.outcome = WebOutcome{WebFailure::kOther, 0, 0, "out of memory"};
      return reply;
    }
    reply = CarryOverCurl(curl, request);
  }
  reply.headerLines = NormaliseSetCookie(reply.headerLines);
  reply.cookies = CollectSetCookies(reply.headerLines);
  return reply;
}

}  // namespace tenlevel
