#pragma once
// Inside the thread pool: the module-wide pool table, the state of one run, and the worker
// routines. Only thread_pool.cpp and pool_workers.cpp use this header.
//
// One mutex per record guards everything mutable in the record and its runs; one condition variable
// per record announces every change a thread may wait for (pause flag, parked and live counts, the
// ticket gate, ended workers). A record's run is replaced only while the record is idle, so each
// run's threads only ever see their own run.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "batch/thread_pool.h"
#include "runtime/worker_context.h"

namespace tenlevel::pool {

struct Record;

// A thread of a record and whether it has finished its work (then joining it is immediate).
struct Handle {
  std::jthread thread;
  bool done = false;
};

// One run of a pool, from Start until its last thread ends. Also the pause gate of its workers.
struct Run final : PauseGate {
  Run(Record& owner, int id, int w, int n, bool pacedMode, TaskRoutine task, WindowOps* feedback,
      Control feedbackLabel, RunFinished finishedCall);

  // Parks the calling worker while the pause flag is set, counting it as parked.
  void ParkWhilePaused(std::stop_token stop) override;

  Record& record;
  const int poolId;
  const int workers;  // W after the caps
  const int tasks;    // N
  const bool paced;
  const TaskRoutine routine;
  WindowOps* const window;  // the feedback window; null for a run told through `finished` (striped)
  const Control label;
  const RunFinished finished;  // may be empty
  std::stop_source stop;
  std::optional<std::stop_callback<std::function<void()>>> programLink;

  // Guarded by record.mutex.
  int liveWorkers = 0;       // workers that have not reached FinishWorker
  int runningWorkers = 0;    // worker threads that have not finished (feedback included)
  int ticket = 0;            // last ticket drawn (paced)
  bool drawBlocked = false;  // a pause point is running task N; no ticket may be drawn
  bool pauseFlag = false;
  int parked = 0;            // workers parked in ParkWhilePaused
  uint64_t pauseEpoch = 0;   // bumped by every pause point and Resume
  bool abandoned = false;    // Stop gave up waiting; the run no longer reports
  bool lastTaskRun = false;  // task N has run (at the run's first pause point)
};

struct Record {
  std::mutex mutex;
  std::condition_variable_any changed;
  std::shared_ptr<Run> run;  // null while idle
  int pauseInterval = 0;
  std::list<Handle> handles;  // threads of every run, until joined

  // Joins and forgets the threads that are done. Caller holds `mutex`.
  void ReapDone();
  // Starts `body` on a new thread kept in `handles`. Caller holds `mutex`. False when the thread
  // could not be created.
  bool Launch(std::function<void()> body);
};

// The record of `poolId`, or null when there is none. Records never move or go away.
Record* FindRecord(int poolId);
// Appends a new idle record; returns it and writes its id to `poolId`.
Record& AppendRecord(int& poolId);

// True when the calling thread is a worker of `run`.
bool IsWorkerOf(const Run& run);

// Waits on record.changed until `ready` holds or `limit` has passed, dispatching window events
// between short waits (workers on the window thread's calls need them). `lock` holds
// record.mutex. True when `ready` holds.
bool WaitPumping(Record& record, std::unique_lock<std::mutex>& lock,
                 std::chrono::milliseconds limit, const std::function<bool()>& ready);

// Worker thread bodies. Each runs inside a WorkerScope with the run's stop token and gate, and ends
// through FinishWorker.
void StripedWorker(std::shared_ptr<Run> run, int worker);
void PacedWorker(std::shared_ptr<Run> run, int worker);
// Waits until every live worker of `run` is parked after the pause point `epoch`, then sends code
// 2; gives up when the pause is lifted, another pause point follows, the run ends or stops.
void PauseWatcher(std::shared_ptr<Run> run, uint64_t epoch);
// Sets the pause flag at a pause point and starts its watcher. Caller holds record.mutex.
void BeginPausePoint(const std::shared_ptr<Run>& run);

}  // namespace tenlevel::pool
