#pragma once
// FixtureServer: a small HTTP/1.1 server on 127.0.0.1 (or ::1) for tests.
//
// It is written on raw sockets so that a test sees each request exactly as it came over the wire:
// the request line, the header lines in their order and spelling, and the body bytes. It listens on
// a port the OS chooses, serves every connection on a thread of its own, keeps connections alive
// between requests (HTTP/1.1, Content-Length bodies) until either side asks to close, and records
// every request. Request bodies must carry a Content-Length (chunked uploads are not read). Bytes
// that cannot begin a request (a TLS handshake) get "400 Bad Request" and the connection closes.
//
// Usage:
//   FixtureServer server([](const FixtureRequest& request) {
//     FixtureReply reply;
//     reply.body = "hello";
//     return reply;
//   });
//   ASSERT_TRUE(server.Ok());
//   WebRequest(server.BaseUrl() + "path");
//   EXPECT_EQ(server.Requests()[0].target, "/path");

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tenlevel {

// One request as received.
struct FixtureRequest {
  std::string method;      // "GET", "POST", ...
  std::string target;      // path and query, as sent
  std::string version;     // "HTTP/1.1"
  std::string headerText;  // the header lines as received, CRLF-separated, no request line, no
                           // final CRLF
  std::vector<std::pair<std::string, std::string>> headers;  // in order; values trimmed
  std::string body;
  int connection = 0;  // 1-based number of the connection it came on, in accept order

  // The value of the first header named `name` (any letter case); "" when there is none.
  std::string Header(std::string_view name) const;
};

// Ways a reply can misbehave on purpose. Each ends when the client goes away or the server stops.
enum class FixtureFault {
  kNone,
  // The status line and headers without a length, then one body byte every `dripInterval` until
  // the client goes away or the server stops: a transfer that never ends and never goes idle.
  kDrip,
  // The request is read and never answered.
  kSilence,
  // The status line and headers announcing the body's length, then nothing.
  kStallAfterHead,
  // Headers announcing the whole body, the first half of it, then the connection closes.
  kTruncate,
  // Headers announcing the whole body, the first half of it, then a TCP reset.
  kResetMidBody,
  // "Transfer-Encoding: chunked", then 64 KiB chunks (of the body's bytes, "x" when it is empty)
  // as fast as the client reads, for ever.
  kEndlessChunked,
};

// What the handler answers. By default: "200 OK", a Content-Length and no body.
struct FixtureReply {
  int status = 200;
  std::vector<std::string> headerLines;  // extra "Name: value" lines, sent in this order
  std::string body;                      // not sent in reply to HEAD (its length still is)
  bool close = false;       // adds "Connection: close" and closes the connection after the reply
  bool lengthless = false;  // no Content-Length: the body ends when the connection closes
  std::string raw;          // when not empty: sent verbatim instead of all the above, then closed
  FixtureFault fault = FixtureFault::kNone;
  std::chrono::milliseconds dripInterval{50};  // for kDrip
};

// A plain 200 reply with `body`.
inline FixtureReply Ok(std::string body = "ok") {
  FixtureReply reply;
  reply.body = std::move(body);
  return reply;
}

class FixtureServer {
 public:
  // Called on the connection's thread, possibly on several threads at once: it must be
  // thread-safe. An empty handler answers every request with the default FixtureReply.
  using Handler = std::function<FixtureReply(const FixtureRequest&)>;

  // The loopback address a server listens on.
  enum class Loopback { kIpv4, kIpv6 };

  // Starts listening on 127.0.0.1 (or ::1) at a port the OS chooses. Check Ok() before use: it is
  // false on a machine without that loopback address.
  explicit FixtureServer(Handler handler = {}, Loopback loopback = Loopback::kIpv4);
  // Stops accepting, wakes every connection (idle keep-alive ones and running faults included) and
  // joins all threads. Never blocks on a client.
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  // True when the server is listening.
  bool Ok() const { return port_ != 0; }
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT/" (or "http://[::1]:PORT/").
  std::string BaseUrl() const;

  // Copies of the requests received so far, in arrival order. Thread-safe.
  std::vector<FixtureRequest> Requests() const;
  size_t RequestCount() const;
  // Connections accepted so far. Thread-safe.
  int ConnectionCount() const;
  // Waits until at least `count` requests have arrived; false when `limit` passes first.
  bool WaitForRequests(size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  void AcceptLoop();
  void Serve(int socket, int connection);
  bool ReadRequest(int socket, std::string& pending, FixtureRequest& request) const;
  enum class Ending { kKeepAlive, kClose, kReset };
  Ending SendReply(int socket, const FixtureRequest& request, const FixtureReply& reply) const;
  void Drip(int socket, std::chrono::milliseconds interval) const;
  // Reads and drops whatever arrives until the client closes or the server stops.
  void WaitForClientToLeave(int socket) const;
  void SendChunksForever(int socket, std::string_view bytes) const;
  // Waits for `events` on `socket`; false when the server stops or the socket fails.
  bool WaitFor(int socket, short events) const;
  bool SendAll(int socket, std::string_view bytes) const;

  Handler handler_;
  Loopback loopback_;
  int listener_ = -1;
  int wakeRead_ = -1;  // readable once the server stops; every wait watches it
  int wakeWrite_ = -1;
  int port_ = 0;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable requestArrived_;
  std::vector<FixtureRequest> requests_;
  std::vector<std::thread> connectionThreads_;
  int connections_ = 0;
};

// A loopback port that refuses every connection: it stays bound (never listening) for the object's
// life, so no one else can take it meanwhile.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  bool Ok() const { return port_ != 0; }
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT/".
  std::string BaseUrl() const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace tenlevel
