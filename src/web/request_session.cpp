// RequestSession: the libcurl easy handle that carries a caller's connection between requests.

#include "web/request_session.h"

#include <curl/curl.h>

#include "web/curl_transfer.h"

namespace tenlevel {

RequestSession::RequestSession() : handle_((InitCurlOnce(), curl_easy_init())) {}

RequestSession::~RequestSession() {
  if (handle_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

}  // namespace tenlevel
