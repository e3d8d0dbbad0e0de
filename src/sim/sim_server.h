#pragma once
// The simulated market data service over HTTP (cpp-httplib): "POST /" answers the five data
// queries and "GET /list=..." the public quote endpoint, both from one market (or one replayed
// recording). Embeddable: tests
// start it in-process on a loopback port the OS chooses.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sim/market.h"

namespace tenlevel {

class Responder;  // service.h

struct SimServerOptions {
  std::string accessKey;  // the key requests must send; empty accepts none
  uint64_t seed = 1;
  bool frozen = false;  // stop time: the same request always gets the same reply
  // Where the market's clock starts, in trading time (market.h): 10:00 by default, the first half
  // hour traded at once; a time before 09:25 starts before the opening auction.
  int32_t startMs = kHistoryMs;
  // The market's clock when set (tests run a day to any time with it); `frozen` is then ignored.
  ElapsedClock clock;
  // Receives one access-log line per request (without newline), from server threads, possibly
  // concurrently. Empty: no log.
  std::function<void(std::string_view line)> log;
  size_t maxThreads = 512;  // connection threads at most; see growing_task_queue.h
  // Answers in place of a live market when set (a replayed recording); `seed`, `frozen` and
  // `clock` are then unused.
  std::shared_ptr<Responder> responder;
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

  // Binds `host`:`port` (port 0: one the OS chooses) and serves on a background thread. Returns
  // the bound port, or -1 when the address cannot be bound (or the server was started before).
  // Call once. Ignores SIGPIPE for the whole process, so that a client closing early cannot end it.
  int Start(const std::string& host, int port);

  // Stops listening and waits for the open connections to finish (each ends within the keep-alive
  // or read time-out, 5 s). Idempotent; not to be called from a request handler.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tenlevel
