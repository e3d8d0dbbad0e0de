#pragma once
// How the in-memory fill figures run a measured piece of work: on a thread of its own, as the
// program runs its fills on workers, while the thread that started it waits. The window
// benchmarks do the same with the window's event loop running (MillisOnWorkerAwaited,
// event_wait.h), so that the floors of both kinds of program measure the same network work alike.

#include <chrono>
#include <functional>
#include <thread>

namespace tenlevel {

// Runs `work` on a new thread, waits for it and returns the milliseconds from its start until it
// returned. Blocking.
inline double MillisOnWorker(const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point end;
  const Clock::time_point start = Clock::now();
  std::thread worker([&] {
    work();
    end = Clock::now();
  });
  worker.join();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace tenlevel
