#pragma once
// The one place a request meets libcurl: SendRequest takes a composed request and gives back its
// reply with the outcome beside it. WebRequest and ComWebRequest compose their requests and send
// them here; callers with no fixed signature to keep may fill a request by name and send it
// themselves.
//
// Whatever the request says, certificates are verified (with the extra CA file of SetWebCaFile
// beside the system's), only http and https are spoken (HTTP/1.1), a reply body or header block
// over kMaxReplyBytes is a failure, the calling worker's stop request (worker_context.h) aborts
// the transfer and its pool's pause parks it, and no exception leaves a libcurl callback: a
// callback that meets one ends the transfer with a kOther outcome.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/web_outcome.h"

namespace tenlevel {

class RequestSession;

// The longest chain of redirects a request follows.
inline constexpr int kMaxRedirects = 10;

// The most bytes a reply body (or its header block) may hold.
inline constexpr size_t kMaxReplyBytes = 16u * 1024u * 1024u;

// Which redirects a request follows (at most kMaxRedirects, never from https to http).
enum class Redirects {
  kNone,  // none: a 3xx is the reply
  // Only to the same scheme, host and port, so that neither the body nor the cookies ever reach
  // another origin; a redirect elsewhere ends the request with kRedirectRefused (detail: the
  // target's host:port, "scheme://host:port" when the scheme would change) before anything is
  // sent there. 303 (and 301/302 after a POST) continue with GET, 307 and 308 with the same method
  // and body.
  kSameOrigin,
  kAny,  // to any host, as libcurl follows them
};

// The time limits of a request; a limit left unset is libcurl's default (none).
struct RequestLimits {
  std::optional<std::chrono::milliseconds> connect;  // making the connection
  // No byte moving either way for this long (connecting included, counted afresh at every
  // redirect) ends the request as timed out, with this limit as its seconds. Checked by the
  // program itself, about once a second: libcurl's own low-speed limit averages over a window of
  // seconds and ends a silent peer several seconds late.
  std::optional<std::chrono::milliseconds> idle;
  std::optional<std::chrono::milliseconds> total;  // the whole request, redirects included
};

// Who the credentials of a request are for.
enum class CredentialsFor { kNone, kProxy, kServer };

// One request as it goes out.
struct HttpRequest {
  // The URL as it goes on the wire (scheme, host, port, then the path and query in
  // RequestTargetOf's form). A URL holding a CR, LF or NUL byte is refused (kUnusableUrl).
  std::string url;
  std::string method = "GET";  // "GET", "POST", "HEAD", "PUT", ... as it goes in the request line
  // The body. A HEAD request sends none; GET sends one only when it is not empty; POST and PUT
  // always do (an empty one announced as such).
  std::string body;
  // Header lines in the order they are sent: "Name: value", "Name;" for an empty value, "Name:"
  // for no such header at all. CR, LF and NUL bytes are dropped from each line, so no text can
  // add a line of its own. libcurl adds no Accept, Content-Type or Expect line of its own.
  std::vector<std::string> headerLines;
  std::string userAgent;  // sent when no header line names one ("" sends none)
  // The caller's proxy, the first rule of ChooseProxy (proxy_route.h); "" follows the proxy
  // setting and the environment. May hold credentials: never printed or logged.
  std::string proxy;
  CredentialsFor credentialsFor = CredentialsFor::kNone;
  std::string user;      // with credentialsFor; never printed or logged
  std::string password;  // with credentialsFor; never printed or logged
  RequestLimits limits;
  Redirects redirects = Redirects::kAny;
  // A session whose handle (and so its open connection) the request reuses; null: a handle of the
  // request's own. The caller keeps ownership.
  RequestSession* session = nullptr;
};

// What came back of a request.
struct HttpReply {
  // How it went: kNone with the HTTP status for a complete reply, a failure class otherwise.
  WebOutcome outcome;
  // False when the request never started: its URL was refused, libcurl could not be loaded
  // (kOther, detail CurlLoadFailure(): curl_api.h) or no handle could be made. Nothing was sent.
  bool started = false;
  // A reply arrived whole (a proxy's own 407 included). Without one, the texts below are empty.
  bool complete = false;
  std::string statusLine;   // the last response's status line ("HTTP/1.1 200 OK")
  std::string headerLines;  // its header lines, CRLF-separated, "Set-Cookie" spelt so in any case
  std::string cookies;      // CollectSetCookies of headerLines
  std::string body;         // the body exactly as received
};

// Sends `request` over libcurl, or over the installed WebTransport (web_transport.h) when a program
// installed one; the reply of a transport passes the same checks (the size cap, a reply that is
// not whole keeps no text). Only the last response of a redirect chain is kept. Never throws past
// libcurl; returns the outcome in the reply. Blocking; thread-safe as long as no session is used
// by two requests at once.
HttpReply SendRequest(const HttpRequest& request);

// `text` without CR, LF and zero bytes: header values pass through it. Pure.
std::string WithoutLineBreaks(std::string_view text);

}  // namespace tenlevel
