#pragma once
// The transport of every request: the step that carries one composed request to its server and
// brings the reply back. It is libcurl unless a program installs another, such as an in-process
// answerer that lets a fuzz program run a request path without a network.

#include "web/request_core.h"

namespace tenlevel {

class WebTransport {
 public:
  virtual ~WebTransport() = default;
  // Carries `request` on the calling thread and returns its reply: `complete` with the status line,
  // header lines and body when a reply arrived whole, the outcome either way (`started` and
  // `cookies` are SendRequest's to fill). Redirects, time-outs, proxies and certificates are the
  // transport's own business. Called from any thread that sends a request, so an implementation
  // used by several threads must be thread-safe; it must not throw.
  virtual HttpReply Carry(const HttpRequest& request) = 0;
};

// Installs `transport` for every request that starts afterwards; null restores libcurl. The caller
// keeps ownership and keeps it alive until it is replaced. SendRequest treats its reply like one
// from libcurl: a body over kMaxReplyBytes is a failure. Thread-safe.
void SetWebTransport(WebTransport* transport);

// The transport installed with SetWebTransport; null while libcurl carries requests. Thread-safe.
WebTransport* InstalledWebTransport();

}  // namespace tenlevel
