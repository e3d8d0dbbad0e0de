#include "web/web_outcome.h"

namespace tenlevel {

std::string WebFailurePhrase(const WebOutcome& outcome) {
  switch (outcome.failure) {
    case WebFailure::kNone:
      if (outcome.status >= 200 && outcome.status < 300) return {};
      return "HTTP " + std::to_string(outcome.status);
    case WebFailure::kUnusableUrl:
      return "unusable URL";
    case WebFailure::kCancelled:
      return "cancelled";
    case WebFailure::kCertificateUntrusted:
      return "certificate not trusted";
    case WebFailure::kCertificateName:
      return "certificate name mismatch";
    case WebFailure::kHostNotFound:
      return "host not found";
    case WebFailure::kConnectionRefused:
      return "connection refused";
    case WebFailure::kTimedOut:
      return "timed out after " +
             std::to_string(outcome.timeoutSeconds > 0 ? outcome.timeoutSeconds : 1) + " s";
    case WebFailure::kTooLarge:
      return "reply over 16 MiB";
    case WebFailure::kClosedMidReply:
      return "connection closed mid-reply";
    case WebFailure::kMalformedReply:
      return "malformed reply";
    case WebFailure::kTlsHandshake:
      return "TLS handshake failed";
    case WebFailure::kProxyRefused:
      return "proxy refused";
    case WebFailure::kProxyCredentials:
      return "proxy needs credentials";
    case WebFailure::kRedirectRefused:
      return outcome.detail.empty() ? "redirect refused"
                                    : "redirect to another host refused: " + outcome.detail;
    case WebFailure::kOther:
      return outcome.detail.empty() ? "request failed" : outcome.detail;
  }
  return "request failed";
}

WebOutcome OutcomeOfTransfer(CURLcode code, long status, int limitSeconds, bool cancelled,
                             const TransferFacts& facts) {
  WebOutcome outcome;
  outcome.status = status;
  // A proxy that would not open the tunnel fails the transfer with whatever code the closed
  // tunnel left (a receive error, most often); its CONNECT reply says why.
  const bool tunnelRefused =
      facts.connectStatus != 0 && (facts.connectStatus < 200 || facts.connectStatus >= 300);
  if (code != CURLE_OK && tunnelRefused) {
    outcome.failure =
        facts.connectStatus == 407 ? WebFailure::kProxyCredentials : WebFailure::kProxyRefused;
  } else {
    switch (code) {
      case CURLE_OK:
        // Only a proxy asks for proxy credentials; the reply is its, not the server's.
        if (facts.viaProxy && status == 407) outcome.failure = WebFailure::kProxyCredentials;
        return outcome;
      case CURLE_ABORTED_BY_CALLBACK:
        outcome.failure = cancelled ? WebFailure::kCancelled : WebFailure::kOther;
        break;
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
      case CURLE_SSL_CRL_BADFILE:
        outcome.failure = WebFailure::kCertificateUntrusted;
        break;
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_SSL_CIPHER:
        outcome.failure = WebFailure::kTlsHandshake;
        break;
      case CURLE_WEIRD_SERVER_REPLY:
      case CURLE_BAD_CONTENT_ENCODING:
        outcome.failure = WebFailure::kMalformedReply;
        break;
      case CURLE_PEER_FAILED_VERIFICATION:
        // libcurl gives both failures one code; OpenSSL's verify result does not tell them apart
        // either (a name mismatch reports a generic error), so its message decides.
        outcome.failure = facts.errorText.find("host name") != std::string::npos
                              ? WebFailure::kCertificateName
                              : WebFailure::kCertificateUntrusted;
        break;
      case CURLE_COULDNT_RESOLVE_HOST:
        outcome.failure = WebFailure::kHostNotFound;
        break;
      case CURLE_COULDNT_RESOLVE_PROXY:
        outcome.failure = WebFailure::kProxyRefused;
        break;
      case CURLE_COULDNT_CONNECT:
        // Through a proxy the only connection this client makes is the one to the proxy.
        outcome.failure =
            facts.viaProxy ? WebFailure::kProxyRefused : WebFailure::kConnectionRefused;
        break;
      case CURLE_PROXY:
        outcome.failure =
            facts.proxyError == CURLPX_NO_AUTH || facts.proxyError == CURLPX_USER_REJECTED
                ? WebFailure::kProxyCredentials
                : WebFailure::kProxyRefused;
        break;
      case CURLE_OPERATION_TIMEDOUT:
        outcome.failure = WebFailure::kTimedOut;
        outcome.timeoutSeconds = limitSeconds;
        break;
      case CURLE_FILESIZE_EXCEEDED:
      case CURLE_WRITE_ERROR:
        outcome.failure = WebFailure::kTooLarge;
        break;
      case CURLE_RECV_ERROR:
        // libcurl ends a header block over its cap as if the peer had failed to send it.
        outcome.failure = facts.errorText.starts_with("Too large response headers")
                              ? WebFailure::kMalformedReply
                              : WebFailure::kClosedMidReply;
        break;
      case CURLE_PARTIAL_FILE:
      case CURLE_GOT_NOTHING:
      case CURLE_SEND_ERROR:
        outcome.failure = WebFailure::kClosedMidReply;
        break;
      case CURLE_UNSUPPORTED_PROTOCOL:
        // The URL's own scheme, a redirect's, or (once the request went out) the reply's HTTP
        // version: an HTTP/0.9 reply or a status line that does not parse.
        if (!facts.refusedRedirect.empty()) {
          outcome.failure = WebFailure::kRedirectRefused;
          outcome.detail = facts.refusedRedirect;
          break;
        }
        outcome.failure =
            facts.requestSent ? WebFailure::kMalformedReply : WebFailure::kUnusableUrl;
        break;
      case CURLE_OUT_OF_MEMORY:
        // libcurl reports a header line over its cap (100 KiB) as memory running out.
        if (facts.requestSent) {
          outcome.failure = WebFailure::kMalformedReply;
        } else {
          outcome.failure = WebFailure::kOther;
          outcome.detail = "out of memory";
        }
        break;
      case CURLE_TOO_MANY_REDIRECTS:
        outcome.failure = WebFailure::kOther;
        outcome.detail = "too many redirects";
        break;
      case CURLE_URL_MALFORMAT:
        outcome.failure = WebFailure::kUnusableUrl;
        break;
      default:
        outcome.failure = WebFailure::kOther;
        // The program's words with libcurl's number, which a report can be traced by: libcurl's
        // own texts are not the program's, and its error buffer can name hosts and proxies.
        outcome.detail = "request failed (libcurl " + std::to_string(static_cast<int>(code)) + ")";
        break;
    }
  }
  if (cancelled) outcome.failure = WebFailure::kCancelled;
  return outcome;
}

}  // namespace tenlevel
