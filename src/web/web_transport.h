#pragma once
// The transport of ComWebRequest: the step that carries one composed request to its server and
// brings the reply back. It is libcurl unless a program installs another, such as an in-process
// answerer that lets a fuzz program run the quote lookup on every row without a network.

#include <string>
#include <string_view>
#include <vector>

#include "web/web_outcome.h"

namespace tenlevel {

// A request as ComWebRequest composed it. The views are valid during the Carry call only.
struct TransportRequest {
  std::string_view url;                  // the URL in its wire form (RequestTargetOf's path)
  std::string_view method;               // ComMethodName of the caller's method number
  std::string_view body;                 // empty when none is sent
  std::vector<std::string> headerLines;  // "Name: value", in the order they are sent
};

// What came back of a request.
struct TransportReply {
  // How it went: kNone with the HTTP status for a complete reply, a failure class otherwise.
  WebOutcome outcome;
  // A reply arrived whole. Without one, the caller drops the header lines and the body.
  bool complete = false;
  std::string headerLines;  // the reply's header lines without the status line, CRLF-separated
  std::string body;         // the body as received
};

class WebTransport {
 public:
  virtual ~WebTransport() = default;
  // Carries `request` on the calling thread and returns its reply. Redirects, time-outs, proxies
  // and certificates are the transport's own business. Called from any thread that sends a
  // request, so an implementation used by several threads must be thread-safe.
  virtual TransportReply Carry(const TransportRequest& request) = 0;
};

// Installs `transport` for every ComWebRequest that starts afterwards; null restores libcurl. The
// caller keeps ownership and keeps it alive until it is replaced. ComWebRequest treats its reply
// like one from libcurl: a body over kMaxReplyBytes is a failure. Thread-safe.
void SetWebTransport(WebTransport* transport);

// The transport installed with SetWebTransport; null while libcurl carries requests. Thread-safe.
WebTransport* InstalledWebTransport();

}  // namespace tenlevel
