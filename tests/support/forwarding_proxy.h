#pragma once
// ForwardingProxy: a small HTTP proxy on 127.0.0.1 for tests.
//
// It forwards plain requests given in absolute form ("GET http://127.0.0.1:PORT/path HTTP/1.1") and
// opens CONNECT tunnels, one request or tunnel per connection, and only to loopback hosts
// (127.0.0.1, [::1], localhost); any other target gets "502 Bad Gateway" and is not contacted. It
// counts what it forwards and can require Basic credentials, answering "407 Proxy Authentication
// Required" without them.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tenlevel {

class ForwardingProxy {
 public:
  // Starts listening on 127.0.0.1 at a port the OS chooses. `credentials` ("user:password") are
  // required when not empty. Check Ok() before use.
  explicit ForwardingProxy(std::string credentials = {});
  // Stops accepting, ends every open tunnel and joins all threads.
  ~ForwardingProxy();
  ForwardingProxy(const ForwardingProxy&) = delete;
  ForwardingProxy& operator=(const ForwardingProxy&) = delete;

  bool Ok() const { return port_ != 0; }
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT".
  std::string Url() const;

  // The targets of the requests forwarded so far, as their request lines named them
  // ("http://127.0.0.1:8080/x" or, for a tunnel, "127.0.0.1:8443"). Thread-safe.
  std::vector<std::string> Forwarded() const;
  // Requests answered with 407. Thread-safe.
  int CredentialRefusals() const;

 private:
  void AcceptLoop();
  void Serve(int client);
  // Copies bytes both ways until either side closes or the proxy stops.
  void Relay(int client, int upstream) const;

  std::string expectedAuthorization_;  // "Basic ..." or empty
  int listener_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int port_ = 0;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<std::string> forwarded_;
  int refusals_ = 0;
};

}  // namespace tenlevel
