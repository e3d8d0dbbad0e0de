#pragma once
// What a worker thread can see of the program's wishes: a stop request and a pause request.
//
// Every worker (query threads and pool workers) runs inside a WorkerScope that names its stop token
// and, for pool workers, a pause gate. Blocking waits (Delay, network transfers) consult the scope of
// the calling thread, so they end early on a stop and park at a pause. A thread without a scope (the
// window thread, a test) is never stopped or paused.

#include <chrono>
#include <stop_token>

namespace tenlevel {

// A pause that workers honour at their safe points. Implementations are thread-safe.
class PauseGate {
 public:
  virtual ~PauseGate() = default;
  // Blocks while a pause is in force; returns at once when `stop` is requested.
  virtual void ParkWhilePaused(std::stop_token stop) = 0;
};

// Installs the calling thread's stop token and pause gate for the scope's lifetime. Scopes nest; the
// previous one comes back on destruction. `gate` may be null and must outlive the scope.
class WorkerScope {
 public:
  explicit WorkerScope(std::stop_token stop, PauseGate* gate = nullptr);
  ~WorkerScope();
  WorkerScope(const WorkerScope&) = delete;
  WorkerScope& operator=(const WorkerScope&) = delete;

 private:
  std::stop_token previousStop_;
  PauseGate* previousGate_;
};

// The calling thread's stop token (a token that is never stopped outside a scope).
std::stop_token CurrentStopToken();

// True when the calling thread has been asked to stop.
bool StopRequested();

// A safe point: parks while the calling thread's pool is paused. Returns at once otherwise.
void SafePoint();

// The longest single wait of SleepFor and Delay. Longer requests wait this long: a wait of 30 days
// is as good as for ever to a worker, and the clock's nanosecond arithmetic cannot overflow on it.
inline constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 30);

// Sleeps for `duration` (at most kLongestWait; zero or less: no sleep) unless a stop is requested
// first; then parks at a pause. Returns false when the sleep ended because of a stop request.
bool SleepFor(std::chrono::milliseconds duration);

}  // namespace tenlevel
