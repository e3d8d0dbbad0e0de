#pragma once
// The program's worker threads: StartWorker's threads are owned here so that the program can ask
// them all to stop at exit and end promptly without joining threads that are still blocked.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>

namespace tenlevel {

class WorkerSet {
 public:
  WorkerSet();
  ~WorkerSet();  // requests a stop; joins only workers that have already ended
  WorkerSet(const WorkerSet&) = delete;
  WorkerSet& operator=(const WorkerSet&) = delete;

  // Runs `routine` on a new thread inside a WorkerScope carrying the set's stop token. Thread-safe.
  // After RequestStop the routine is not started.
  void Start(std::function<void()> routine);

  // Asks every worker, running or future, to stop. Thread-safe.
  void RequestStop();

  // The token that RequestStop triggers; pools link their own stops to it.
  std::stop_token Token() const;

  // Waits until no worker runs or `limit` has passed; true when none runs.
  bool WaitIdle(std::chrono::milliseconds limit);

  // Number of workers that have not ended.
  size_t Live() const;

 private:
  struct State;
  State* state_;
};

// Workers that can be asked to stop together, apart from the program's stop: the window stops the
// queries under way on Esc, and queries started afterwards run as usual.
class StopGroup {
 public:
  // `routine` wrapped so that it runs inside a WorkerScope whose token is stopped when either the
  // token of the thread that runs it (the program's stop) or StopAll, called after this Wrap,
  // asks for a stop. Thread-safe.
  std::function<void()> Wrap(std::function<void()> routine);

  // Asks every routine wrapped so far to stop; routines wrapped later are not affected.
  // Thread-safe.
  void StopAll();

 private:
  std::mutex mutex_;
  std::stop_source current_;
};

// The process-wide set behind StartWorker.
WorkerSet& ProgramWorkers();

}  // namespace tenlevel
