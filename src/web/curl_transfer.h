#pragma once
// The libcurl set-up both request paths share: handle ownership, the reply collection with its size
// cap, certificate checks, the allowed protocols and the calling worker's stop and pause.
// Everything here needs libcurl loaded (LoadCurl returned true).

#include <memory>
#include <string>

#include "web/curl_api.h"
#include "web/proxy_route.h"
#include "web/web_outcome.h"

namespace tenlevel {

// The longest chain of redirects either request path follows.
inline constexpr int kMaxRedirects = 10;

struct EasyDeleter {
  void operator()(CURL* curl) const { Curl().easyCleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { Curl().slistFreeAll(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Appends `line` to `list`. False when libcurl is out of memory; `list` then stays as it was.
bool AppendHeaderLine(HeaderList& list, const std::string& line);

// `text` without CR, LF and zero bytes. Header values pass through it, so that no text (a URL, a
// cookie a server set) can add a header line of its own.
std::string WithoutLineBreaks(std::string_view text);

// The reply of the last response received; the responses of a redirect chain before it are dropped.
// It also holds what the outcome of the transfer needs besides libcurl's getters.
struct CurlReply {
  std::string headerBlock;  // header lines separated by CRLF, status line first, no final CRLF
  std::string body;
  bool viaProxy = false;                 // set by SetSharedOptions from the route
  char errorText[CURL_ERROR_SIZE] = {};  // libcurl's error buffer, set by SetSharedOptions
};

// Sets on `curl` what both request paths do alike:
// - only http and https, HTTP/1.1, the path sent as written;
// - when `followRedirects`, libcurl follows redirects (at most 10), never from https to http;
// - server certificates and host names verified, with the CA file of SetWebCaFile beside the
//   system's;
// - the proxy of `route` (direct when it names none, whatever the environment says);
// - the calling thread's stop request aborts the transfer and its pool's pause parks it;
// - the reply collected into `reply`; a header block or body over kMaxReplyBytes aborts it.
// Method, body, headers and time-outs are the caller's. `reply` must outlive the transfer.
void SetSharedOptions(CURL* curl, CurlReply& reply, bool secure, bool followRedirects,
                      const ProxyRoute& route);

// The outcome of a transfer on `curl`, set up with `reply`, that curl_easy_perform ended with
// `code`: its status, the failure class, and for a time-out the seconds it ran.
WebOutcome TransferOutcome(CURL* curl, CURLcode code, const CurlReply& reply);

// Makes a body over kMaxReplyBytes fail before it is read when its length is announced (the body
// callback catches the others). Not for HEAD, whose announced length has no body behind it.
void CapAnnouncedLength(CURL* curl);

}  // namespace tenlevel
