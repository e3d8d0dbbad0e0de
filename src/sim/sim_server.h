#pragma once
// The simulated market data service over HTTP (Boost.Beast over Boost.Asio): "POST /" answers the
// five data queries and "GET /list=..." the public quote endpoint, both from one market (or one
// replayed recording). Event-driven on a fixed number of I/O threads; requests pipelined on one
// connection are answered in order. Embeddable: tests start it in-process on a loopback port the
// OS chooses.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sim/market.h"

namespace tenlevel {

class Responder;  // service.h

// Open connections at most. Each holds a file descriptor and a few KiB of buffers; past the bound
// a new connection is answered 503 and closed, so a flood of clients cannot exhaust the process's
// files or memory. The process raises its open-file limit to fit.
inline constexpr size_t kMaxConnections = 1024;
// A request's line and headers must have arrived this long after its first byte (or after the end
// of the previous reply, when its first byte was already there): a client that trickles them a
// byte at a time is closed instead of holding a connection for ever.
inline constexpr std::chrono::milliseconds kHeaderDeadline{5000};
// The body must have arrived this long after the headers, for the same reason.
inline constexpr std::chrono::milliseconds kBodyDeadline{5000};
// A kept-alive connection that sends no new request for this long (or a new one that sends
// nothing) is closed: the clients reconnect cheaply, an idle connection holds a slot.
inline constexpr int kKeepAliveSeconds = 5;
inline constexpr std::chrono::milliseconds kIdleTimeout{kKeepAliveSeconds * 1000};
// Requests on one connection at most; its last reply says "Connection: close". A connection stays
// on the I/O thread that accepted it, and reconnecting spreads long-lived clients over the threads
// again.
inline constexpr size_t kKeepAliveRequests = 10000;
// A reply must have been taken by the client this long after it was started: a client that stops
// reading is closed.
inline constexpr std::chrono::milliseconds kWriteDeadline{5000};
// I/O threads: one per core, at least 2 (a second thread answers while the other builds a slow
// reply, even on one core) and at most 8 (a reply takes microseconds and the market locks each
// stock: more threads add contention and memory, not throughput).
inline constexpr unsigned kMinIoThreads = 2;
inline constexpr unsigned kMaxIoThreads = 8;
// The largest --latency and jitter: a minute is already longer than any client waits.
inline constexpr int kMaxLatencyMs = 60000;

struct SimServerOptions {
  std::string accessKey;  // the key requests must send; empty accepts none
  uint64_t seed = 1;
  bool frozen = false;  // stop time: the same request always gets the same reply
  // Where the market's clock starts, in trading time (market.h): 10:00 by default, the first half
  // hour traded at once; a time before 09:25 starts before the opening auction.
  int32_t startMs = kHistoryMs;
  // The market's clock when set (tests run a day to any time with it); `frozen` is then ignored.
  ElapsedClock clock;
  // Receives one access-log line per request (without newline), from the I/O threads, possibly
  // concurrently. Empty: no log.
  std::function<void(std::string_view line)> log;
  // Answers in place of a live market when set (a replayed recording); `seed`, `frozen` and
  // `clock` are then unused.
  std::shared_ptr<Responder> responder;
  // The limits above; tests make them short or small.
  std::chrono::milliseconds headerDeadline = kHeaderDeadline;
  std::chrono::milliseconds bodyDeadline = kBodyDeadline;
  std::chrono::milliseconds idleTimeout = kIdleTimeout;
  size_t maxConnections = kMaxConnections;
  // Every reply waits `latency` plus a uniformly random 0..`latencyJitter` before it is sent, on a
  // timer (a waiting reply holds no thread). Each is clamped to 0..kMaxLatencyMs.
  std::chrono::milliseconds latency{0};
  std::chrono::milliseconds latencyJitter{0};
  // Quote requests beyond this many in a one-second window (the whole server) are answered 429
  // with an empty body. Unset: no limit.
  std::optional<uint32_t> quoteLimit;
};

class SimServer {
 public:
  // Builds the market (its first half hour is traded at once), unless options.responder is set.
  // Does not listen yet.
  explicit SimServer(SimServerOptions options);
  // Stops the server if it runs.
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Binds `host`:`port` (port 0: one the OS chooses; SO_REUSEADDR but not SO_REUSEPORT, so a busy
  // port fails) and serves on background I/O threads. Returns the bound port, or -1 when the
  // address cannot be bound (or the server was started before). Call once. Ignores SIGPIPE for the
  // whole process, so that a client closing early cannot end it, and raises the process's
  // open-file soft limit (up to the hard limit) to fit the connections; where the hard limit is
  // too low for options.maxConnections, fewer are served.
  int Start(const std::string& host, int port);

  // Stops listening, closes every connection (a reply not yet written is dropped) and returns once
  // the I/O threads have ended; every access-log line of a reply written is logged by then.
  // Idempotent; not to be called from a request handler or the log.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tenlevel
