#pragma once
// ThreadPool: runs tasks 1..N of one task routine on W worker threads, named by a pool id.
//
// Every pool lives in one module-wide table; a ThreadPool object carries no state of its own, so
// any object (or a copy) reaches every pool by its id. A pool id is the 1-based index of its
// record; 0, negative ids and ids beyond the table name no pool. Records are never removed.
//
// Modes, chosen by Start:
//  - striped: worker i runs tasks i, i + W, i + 2W, ... up to N, with 10 ms between tasks;
//  - paced (0 < pause interval P < N): workers draw task numbers from a shared ticket counter;
//  every
//    P tickets the pool pauses itself and reports feedback code 2 once every live worker is parked.
//    Task N runs once, when the first pause point is drawn, before the pool parks.
// When the last worker of a run ends, the pool turns idle and reports feedback code 1. Feedback is
// RaiseLabelFeedback(label, code, poolId) on the window given to Start; it returns once the label's
// handler has run on the window thread. An owner without a window starts a striped run with a
// run-finished callback instead, which the last worker calls at the same moment.
//
// The pool is cooperative: no thread is suspended or ended from outside. Every worker runs inside a
// WorkerScope (runtime/worker_context.h) with the run's stop token and pause gate, so a task routine
// sees stop and pause requests through StopRequested, SafePoint and SleepFor, and Delay and
// WebRequest in a worker return on a stop and park during a pause. Workers park at safe points:
// between tasks, inside those waits, and when drawing a ticket. Every run also stops when the
// program's workers are asked to stop (ProgramWorkers().Token()).
//
// All operations are thread-safe. Threads are joined exactly once, by Start, CloseHandles, Stop or
// Join, and only after they have ended. The table outlives main (threads still blocked at exit keep
// it).

#include <chrono>
#include <functional>

#include "window/window_ops.h"

namespace tenlevel {

// A task routine: called with the task number, 1..N, on a pool worker.
using TaskRoutine = std::function<void(int taskNo)>;

// Values of ThreadPool::GetState.
inline constexpr int kPoolMissing = -1, kPoolRunning = 1, kPoolPaused = 2, kPoolIdle = 3;

// Feedback codes sent to the pool's label.
inline constexpr int kPoolFinished = 1, kPoolPausePoint = 2;

// Called once when the last worker of a run has ended, on that worker; the pool is idle by then,
// so the callback may start it again. Not called for a run that Stop gave up waiting for.
using RunFinished = std::function<void()>;

class ThreadPool {
 public:
  // Starts a run of `tasks` tasks on `workers` workers. When `poolId` names an existing pool that
  // pool is reused; otherwise a new pool is appended and its id written to `poolId`. W is capped at
  // N, and at P when `pauseInterval` > 0. Returns false, changing nothing, when W <= 0, N <= 0,
  // `routine` is empty or the pool is busy; also false when no worker thread could be created (a
  // new pool's id is written back all the same). `feedbackWindow`
  // must outlive the run's threads; `routine` is copied and shared by the workers, which may call
  // it concurrently.
  bool Start(int workers, int tasks, TaskRoutine routine, int& poolId, WindowOps& feedbackWindow,
             Control feedbackLabel, int pauseInterval = 0) const;

  // Starts a striped run that tells its end to `finished` (see RunFinished) and to no window;
  // otherwise as Start above. False also when `finished` is empty. `finished` is copied; what it
  // uses must outlive the run's threads.
  bool Start(int workers, int tasks, TaskRoutine routine, int& poolId, RunFinished finished) const;

  // Asks every worker of an active pool to park at its next safe point. False when the pool does
  // not exist or is idle. Returns at once.
  bool Pause(int poolId) const;

  // Lifts a pause (the owner's or a pause point's) and wakes the parked workers; a resume is never
  // missed. False when the pool does not exist or is idle.
  bool Resume(int poolId) const;

  // kPoolMissing, kPoolIdle, kPoolPaused (a pause is requested or in force) or kPoolRunning.
  int GetState(int poolId) const;

  // Joins the pool's threads that have ended (each exactly once); threads still running are left
  // for a later call. False when the pool does not exist.
  bool CloseHandles(int poolId) const;

  // Requests a stop of an active pool: parked workers wake, waits and requests in the workers
  // return, and no further task starts. Waits at most 5000 ms for the workers to end (their last
  // feedback or run-finished call included), dispatching window events meanwhile when called on the
  // window thread. The pool is idle afterwards and can be started again; workers that did not end
  // in time go on to their end unobserved and send no feedback. False when the pool does not exist
  // or is idle.
  bool Stop(int poolId) const;

  // Waits until every thread of the pool has ended (the caller itself excepted), at most `limit`,
  // dispatching window events meanwhile when called on the window thread, and joins them. The
  // owner calls it before the feedback window goes away. True when all have ended; false on
  // time-out or when the pool does not exist. Not from a feedback handler of the pool on the
  // window thread: the thread that raised it waits for the handler.
  bool Join(int poolId, std::chrono::milliseconds limit) const;

  // Sets the pause interval used from the next ticket on. Ignored when `interval` <= 0 or the pool
  // does not exist.
  void SetPauseInterval(int poolId, int interval) const;
};

}  // namespace tenlevel
