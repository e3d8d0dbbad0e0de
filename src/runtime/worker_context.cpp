/*
 * Keeps each thread's stop token and pause gate in thread-local slots that WorkerScope fills and
 * restores. StopRequested, SafePoint and SleepFor read those slots. Outside a scope the token is
 * default-built, has no stop state and never reports a stop.
 */
#include "runtime/worker_context.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace tenlevel {
namespace {

thread_local std::stop_token tCurrentStop;
thread_local PauseGate* tCurrentGate = nullptr;

}  // namespace

WorkerScope::WorkerScope(std::stop_token stop, PauseGate* gate)
    : previousStop_(tCurrentStop), previousGate_(tCurrentGate) {
  tCurrentStop = std::move(stop);
  tCurrentGate = gate;
}

WorkerScope::~WorkerScope() {
  tCurrentStop = std::move(previousStop_);
  tCurrentGate = previousGate_;
}

std::stop_token CurrentStopToken() { return tCurrentStop; }

bool StopRequested() { return tCurrentStop.stop_requested(); }

void SafePoint() {
  if (tCurrentGate != nullptr && !tCurrentStop.stop_requested()) {
    tCurrentGate->ParkWhilePaused(tCurrentStop);
  }
}

bool SleepFor(std::chrono::milliseconds duration) {
  if (duration.count() > 0) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Only a stop request ends the wait early; the predicate never turns true by itself.
    wake.wait_for(lock, tCurrentStop, std::min(duration, kLongestWait), [] { return false; });
  }
  // A stop skips the pause gate. After parking, the stop is checked again, since it may arrive
  // while parked.
  if (tCurrentStop.stop_requested()) return false;
  SafePoint();
  return !tCurrentStop.stop_requested();
}

}  // namespace tenlevel
