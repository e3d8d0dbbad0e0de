#include "web/web_outcome.h"

#include <utility>

namespace tenlevel {
namespace {

thread_local WebOutcome lastOutcome;

}  // namespace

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
      return "timed out after " + std::to_string(outcome.timeoutSeconds > 0 ? outcome.timeoutSeconds : 1) + " s";
    case WebFailure::kTooLarge:
      return "reply over 16 MiB";
    case WebFailure::kClosedMidReply:
      return "connection closed mid-reply";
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

WebOutcome OutcomeOfTransfer(CURLcode code, long status, int limitSeconds, bool cancelled) {
  WebOutcome outcome;
  outcome.status = status;
  switch (code) {
    case CURLE_OK:
      return outcome;
    case CURLE_ABORTED_BY_CALLBACK:
      outcome.failure = cancelled ? WebFailure::kCancelled : WebFailure::kOther;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      outcome.failure = WebFailure::kCertificateUntrusted;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      outcome.failure = WebFailure::kHostNotFound;
      break;
    case CURLE_COULDNT_CONNECT:
      outcome.failure = WebFailure::kConnectionRefused;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      outcome.failure = WebFailure::kTimedOut;
      outcome.timeoutSeconds = limitSeconds;
      break;
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR:
      outcome.failure = WebFailure::kTooLarge;
      break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
      outcome.failure = WebFailure::kClosedMidReply;
      break;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      outcome.failure = WebFailure::kUnusableUrl;
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      outcome.failure = WebFailure::kRedirectRefused;
      outcome.detail = "too many redirects";
      break;
    default:
      outcome.failure = WebFailure::kOther;
      outcome.detail = curl_easy_strerror(code);
      break;
  }
  if (cancelled) outcome.failure = WebFailure::kCancelled;
  return outcome;
}

const WebOutcome& LastWebOutcome() { return lastOutcome; }

void SetLastWebOutcome(WebOutcome outcome) { lastOutcome = std::move(outcome); }

}  // namespace tenlevel
