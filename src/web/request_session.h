#pragma once
// A reusable request session: owns one libcurl easy handle, so calls that share it reuse its
// connection (keep-alive). Not thread-safe: use one session per thread at a time.

#include <memory>

namespace tenlevel {

class RequestSession {
 public:
  RequestSession();
  ~RequestSession();
  RequestSession(const RequestSession&) = delete;
  RequestSession& operator=(const RequestSession&) = delete;

  // The libcurl easy handle (CURL*), reset to defaults before each use by the caller; never null.
  void* Handle() const { return handle_; }

 private:
  void* handle_;
};

}  // namespace tenlevel
