#pragma once
// The connection pool of the simulated service. cpp-httplib gives each connection to one pool
// thread for as long as the connection lives (keep-alive included), so a fixed pool lets a few slow
// or idle clients stall everyone else. This pool starts small and adds a thread whenever a
// connection would otherwise wait, up to a ceiling; threads are kept until shutdown.

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tenlevel {

class GrowingTaskQueue : public httplib::TaskQueue {
 public:
  // Starts `minThreads` threads; never runs more than `maxThreads` (at least 1).
  GrowingTaskQueue(size_t minThreads, size_t maxThreads);
  ~GrowingTaskQueue() override;

  // Queues `fn`; adds a thread when no idle one is waiting and the ceiling allows. Thread-safe.
  void enqueue(std::function<void()> fn) override;
  // Runs the queued tasks to the end and joins every thread. Idempotent.
  void shutdown() override;

 private:
  void Work();
  void AddThread();  // mutex_ held

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  size_t maxThreads_;
  bool shutdown_ = false;
};

}  // namespace tenlevel
