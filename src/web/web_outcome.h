#pragma once
// What became of a request: the HTTP status of the reply that arrived, or why no usable reply
// arrived, named in one short phrase. Every reply (HttpReply) carries one, and WebRequest and
// ComWebRequest hand it to a caller that asks, so that a caller can tell a certificate problem
// from a service that is down.

#include <curl/curl.h>

#include <string>

namespace tenlevel {

enum class WebFailure {
  kNone,                  // a complete reply arrived, whatever its status
  kUnusableUrl,           // the URL could not be used (no host, a CR/LF/NUL, an unknown scheme)
  kCancelled,             // the calling worker was asked to stop
  kCertificateUntrusted,  // the server's certificate chain is not trusted
  kCertificateName,       // the certificate does not name the host
  kHostNotFound,          // the host name did not resolve
  kConnectionRefused,     // nothing accepted the connection
  kTimedOut,              // a time limit ran out (timeoutSeconds says which)
  kTooLarge,              // the reply was over kMaxReplyBytes
  kClosedMidReply,        // the peer closed or reset the connection before the reply was whole
  kMalformedReply,        // a status line or header that is no HTTP (HTTP/0.9, "2OO", too large)
  kTlsHandshake,          // no TLS session: no common protocol or cipher, or the peer speaks no TLS
  kProxyRefused,          // the proxy could not be reached, or would not connect us
  kProxyCredentials,      // the proxy wants credentials, or other ones (407)
  kRedirectRefused,       // a redirect to another origin or from https to http (detail: target)
  kOther,                 // anything else (detail holds a fixed text, such as libcurl's)
};

struct WebOutcome {
  WebFailure failure = WebFailure::kNone;
  long status = 0;         // HTTP status of the last response; 0 when none arrived
  int timeoutSeconds = 0;  // kTimedOut: the limit that ran out, in whole seconds (at least 1)
  // kRedirectRefused: the target's "host:port" ("scheme://host:port" when the scheme would change);
  // kOther: a fixed description, or why libcurl could not be loaded (CurlLoadFailure). Never holds
  // a credential.
  std::string detail;

  // A complete reply with a 2xx status.
  bool Succeeded() const { return failure == WebFailure::kNone && status >= 200 && status < 300; }
};

// One short ASCII phrase for the outcome: "certificate not trusted", "certificate name mismatch",
// "host not found", "connection refused", "timed out after N s", "reply over 16 MiB",
// "connection closed mid-reply", "malformed reply", "TLS handshake failed", "proxy refused",
// "proxy needs credentials", "too many redirects" (kOther),
// "redirect to another host refused: HOST", "cancelled", "unusable URL", "HTTP <status>" for a
// complete reply outside 2xx, and "" for a 2xx reply. Never holds a credential. Pure.
std::string WebFailurePhrase(const WebOutcome& outcome);

// What libcurl tells of a finished transfer beside its result code and status.
struct TransferFacts {
  bool viaProxy = false;   // the request was sent to a proxy (ChooseProxy)
  long connectStatus = 0;  // the proxy's reply to CONNECT (CURLINFO_HTTP_CONNECTCODE); 0: none
  long proxyError = 0;     // CURLINFO_PROXY_ERROR, a CURLproxycode
  // libcurl's error buffer: it alone tells a name mismatch, and header lines over libcurl's cap,
  // apart
  std::string errorText = {};
  // The request went out (CURLINFO_REQUEST_SIZE > 0): a failure that libcurl reports with the
  // code of an unusable URL or of memory running out then comes of the reply.
  bool requestSent = false;
  std::string refusedRedirect = {};  // a redirect libcurl would not follow, in detail's form
};

// The outcome of a finished libcurl transfer: `code` is curl_easy_perform's result, `status` the
// last response's status (0 for none), `limitSeconds` the limit a time-out hit. The one place
// where libcurl's results become failure classes:
// - a proxy that cannot be resolved or reached, or answers CONNECT with other than 2xx:
//   kProxyRefused; a 407 from the proxy (to CONNECT or to a request sent through it):
//   kProxyCredentials;
// - a failed certificate check: kCertificateName when the certificate does not name the host,
//   kCertificateUntrusted otherwise (unknown authority, expired, self-signed);
// - a redirect to a scheme that is not allowed: kRedirectRefused;
// - a reply that is no HTTP (an unparsable status line, an HTTP/0.9 reply, a header without a
//   colon, a header line or header block over libcurl's caps, an undecodable content encoding):
//   kMalformedReply;
// - a TLS handshake that fails before any certificate is checked: kTlsHandshake; a CA file that
//   cannot be read: kCertificateUntrusted (no certificate can be trusted without it).
// Every other code is kOther with a fixed text ("too many redirects", "out of memory", else
// "request failed (libcurl N)"): libcurl's own texts never reach the user. Thread-safe.
WebOutcome OutcomeOfTransfer(CURLcode code, long status, int limitSeconds, bool cancelled,
                             const TransferFacts& facts = {});

}  // namespace tenlevel
