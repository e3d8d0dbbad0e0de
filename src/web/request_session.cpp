// RequestSession: the libcurl easy handle that carries a caller's connection between requests.

#include "web/request_session.h"

#include "web/curl_api.h"

namespace tenlevel {

RequestSession::RequestSession() : handle_(LoadCurl() ? Curl().easyInit() : nullptr) {}

RequestSession::~RequestSession() {
  if (handle_ != nullptr) Curl().easyCleanup(static_cast<CURL*>(handle_));
}

}  // namespace tenlevel
