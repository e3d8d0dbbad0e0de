// The pool's worker routines: striped and paced task loops, the ending of a worker, and the watcher
// that reports a pause point once every live worker has parked.

#include <chrono>

#include "batch/pool_table.h"

namespace tenlevel::pool {
namespace {

constexpr std::chrono::milliseconds kAfterTask{10};

thread_local const Run* tWorkerRun = nullptr;

// The end of every worker: the last one of a run turns the pool idle, calls the run-finished
// callback and reports code 1. Both are told outside the lock so that they may call into the pool
// (CloseHandles, even Start).
void FinishWorker(Run& run) {
  bool report = false;
  {
    std::lock_guard lock(run.record.mutex);
    --run.liveWorkers;
    if (run.liveWorkers == 0 && !run.abandoned) {
      run.record.run.reset();
      report = true;
    }
    run.record.changed.notify_all();
  }
  if (!report) return;
  if (run.finished) run.finished();
  if (run.window != nullptr) run.window->RaiseLabelFeedback(run.label, kPoolFinished, run.poolId);
}

using Loop = void (*)(const std::shared_ptr<Run>&, int);

void RunWorker(const std::shared_ptr<Run>& run, Loop loop, int worker) {
  tWorkerRun = run.get();
  {
    WorkerScope scope(run->stop.get_token(), run.get());
    loop(run, worker);
  }
  FinishWorker(*run);
  std::lock_guard lock(run->record.mutex);
  --run->runningWorkers;
  run->record.changed.notify_all();
  tWorkerRun = nullptr;
}

void StripedLoop(const std::shared_ptr<Run>& run, int worker) {
  for (int t = worker; t <= run->tasks; t += run->workers) {
    SafePoint();
    if (StopRequested()) return;
    run->routine(t);
    if (!SleepFor(kAfterTask)) return;
  }
}

// Draws the next ticket; sets `firstPausePoint` when it is the run's first pause point, which must
// run task N before the pool parks. Returns 0 when the run stops while waiting to draw.
int DrawTicket(const std::shared_ptr<Run>& shared, bool& firstPausePoint) {
  Run& run = *shared;
  std::unique_lock lock(run.record.mutex);
  auto stop = run.stop.get_token();
  if (!run.record.changed.wait(lock, stop, [&run] { return !run.drawBlocked; })) return 0;
  int t = ++run.ticket;
  int interval = run.record.pauseInterval;
  firstPausePoint = false;
  if (interval > 0 && t % interval == 0) {
    if (!run.lastTaskRun) {
      // Task N belongs to the first pause point of the run, whatever the interval is by then, so
      // a changed interval can never run it twice.
      run.lastTaskRun = true;
      firstPausePoint = true;
      run.drawBlocked = true;  // like the draw lock held over task N: nobody draws meanwhile
    } else {
      BeginPausePoint(shared);
    }
  }
  return t;
}

void PacedLoop(const std::shared_ptr<Run>& shared, int worker) {
  Run& run = *shared;
  for (;;) {
    bool firstPausePoint = false;
    int t = DrawTicket(shared, firstPausePoint);
    if (t == 0) return;
    if (firstPausePoint) {
      run.routine(run.tasks);
      std::lock_guard lock(run.record.mutex);
      run.drawBlocked = false;
      BeginPausePoint(shared);
      run.record.changed.notify_all();
    }
    SafePoint();  // parks here while the pause point (or the owner's pause) lasts
    if (StopRequested() || t >= run.tasks) return;
    run.routine(t);
    if (!SleepFor(kAfterTask)) return;
    if (t + run.workers >= run.tasks) return;
  }
}

}  // namespace

bool IsWorkerOf(const Run& run) { return tWorkerRun == &run; }

void StripedWorker(std::shared_ptr<Run> run, int worker) { RunWorker(run, StripedLoop, worker); }

void PacedWorker(std::shared_ptr<Run> run, int worker) { RunWorker(run, PacedLoop, worker); }

void BeginPausePoint(const std::shared_ptr<Run>& run) {
  run->pauseFlag = true;
  uint64_t epoch = ++run->pauseEpoch;
  if (!run->record.Launch([run, epoch] { PauseWatcher(run, epoch); })) {
    // Without a watcher nobody would report the pause point, and the owner would wait for it
    // forever: the run goes on unpaused instead.
    run->pauseFlag = false;
  }
}

void PauseWatcher(std::shared_ptr<Run> run, uint64_t epoch) {
  {
    std::unique_lock lock(run->record.mutex);
    auto stop = run->stop.get_token();
    bool allParked = run->record.changed.wait(lock, stop, [&run, epoch] {
      return run->pauseEpoch != epoch || run->liveWorkers == 0 || run->parked >= run->liveWorkers;
    });
    if (!allParked || run->pauseEpoch != epoch || run->liveWorkers == 0 || run->abandoned) return;
  }
  // Only a run with a window is paced.
  run->window->RaiseLabelFeedback(run->label, kPoolPausePoint, run->poolId);
}

Run::Run(Record& owner, int id, int w, int n, bool pacedMode, TaskRoutine task, WindowOps* feedback,
         Control feedbackLabel, RunFinished finishedCall)
    : record(owner),
      poolId(id),
      workers(w),
      tasks(n),
      paced(pacedMode),
      routine(std::move(task)),
      window(feedback),
      label(feedbackLabel),
      finished(std::move(finishedCall)) {}

void Run::ParkWhilePaused(std::stop_token stop) {
  std::unique_lock lock(record.mutex);
  if (!pauseFlag) return;
  ++parked;
  record.changed.notify_all();
  record.changed.wait(lock, stop, [this] { return !pauseFlag; });
  --parked;
}

}  // namespace tenlevel::pool
