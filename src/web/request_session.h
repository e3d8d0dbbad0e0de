#pragma once
// A reusable request session: owns one libcurl easy handle, so calls that share it reuse its
// connection (keep-alive). Not thread-safe: use one session per thread at a time.

#include <memory>

namespace tenlevel {

class RequestSession {
 public:
  // Makes the session's handle; no connection is opened until the first request.
  RequestSession();
  // Closes the handle and every connection it holds. No request may be using it.
  ~RequestSession();
  RequestSession(const RequestSession&) = delete;
  RequestSession& operator=(const RequestSession&) = delete;

  // The libcurl easy handle (CURL*), owned by the session; null when libcurl could not make one
  // or could not be loaded (a request given this session then fails). Making a session loads
  // libcurl (LoadCurl). Its user resets it to defaults before and after
  // each use, which keeps the open connections.
  void* Handle() const { return handle_; }

 private:
  void* handle_;
};

}  // namespace tenlevel
