// The pool table and the owner's operations on it.

#include "batch/thread_pool.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <system_error>

#include "batch/pool_table.h"
#include "runtime/pacing.h"
#include "runtime/workers.h"

namespace tenlevel {
namespace pool {
namespace {

struct Table {
  std::mutex mutex;
  std::deque<Record> records;  // a deque never moves its elements when it grows
};

// Pool threads are background work: they run one step below the window's thread (nice + 5, this
// thread only), so that dozens of them never keep the window waiting for a core. A refusal keeps
// the usual priority.
void YieldToWindow() {
  constexpr int kBelowWindow = 5;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBelowWindow);
}

// Pool threads are many (a batch has one per code), long-lived, and allocate little at a time
// between network waits. glibc would give each its own malloc arena, up to eight per core, and
// every arena keeps the pages of its own high-water mark: over hours of replies of varying sizes
// the resident memory of a dozen arenas creeps up by a megabyte while the memory in use stays
// flat. From the first pool on, the process shares two arenas; the workers' allocations are short
// and far apart, so they seldom wait for each other. Arenas made before stay.
void ShareAllocatorArenas() {
#ifdef __GLIBC__
  constexpr int kArenas = 2;
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_ARENA_MAX, kArenas); });
#endif
}

Table& ThePoolTable() {
  static Table* table = new Table;  // never destroyed: pool threads may outlive main
  return *table;
}

// The current run of `poolId` (null when idle) and its record (null when there is no such pool).
std::shared_ptr<Run> ActiveRun(int poolId, Record*& record) {
  record = FindRecord(poolId);
  if (record == nullptr) return nullptr;
  std::lock_guard lock(record->mutex);
  return record->run;
}

}  // namespace

bool WaitPumping(Record& record, std::unique_lock<std::mutex>& lock,
                 std::chrono::milliseconds limit, const std::function<bool()>& ready) {
  constexpr auto kSlice = std::chrono::milliseconds(10);
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    record.changed.wait_for(lock, kSlice, ready);
    lock.unlock();
    PumpEvents();
    lock.lock();
  }
  return true;
}

Record* FindRecord(int poolId) {
  Table& table = ThePoolTable();
  std::lock_guard lock(table.mutex);
  if (poolId < 1 || static_cast<size_t>(poolId) > table.records.size()) return nullptr;
  return &table.records[poolId - 1];
}

Record& AppendRecord(int& poolId) {
  Table& table = ThePoolTable();
  std::lock_guard lock(table.mutex);
  Record& record = table.records.emplace_back();
  poolId = static_cast<int>(table.records.size());
  return record;
}

void Record::ReapDone() {
  for (auto it = handles.begin(); it != handles.end();) {
    if (it->done) {
      it->thread.join();
      it = handles.erase(it);
    } else {
      ++it;
    }
  }
}

bool Record::Launch(std::function<void()> body) {
  Handle& handle = handles.emplace_back();
  try {
    handle.thread = std::jthread([this, &handle, body = std::move(body)] {
      YieldToWindow();
      body();
      std::lock_guard lock(mutex);
      handle.done = true;
      changed.notify_all();
    });
  } catch (const std::system_error&) {
    handles.pop_back();
    return false;
  }
  return true;
}

}  // namespace pool

using pool::Record;
using pool::Run;

namespace {

constexpr std::chrono::milliseconds kStopLimit{5000};

// Both faces of Start: `feedbackWindow` is null for a run told through `finished` alone.
bool StartRun(int workers, int tasks, TaskRoutine routine, int& poolId, WindowOps* feedbackWindow,
              Control feedbackLabel, int pauseInterval, RunFinished finished) {
  if (workers <= 0 || tasks <= 0 || !routine) return false;
  pool::ShareAllocatorArenas();
  Record* record = pool::FindRecord(poolId);
  int id = poolId;
  if (record == nullptr) record = &pool::AppendRecord(id);
  std::lock_guard lock(record->mutex);
  if (record->run) return false;  // busy
  record->ReapDone();

  int w = std::min(workers, tasks);
  if (pauseInterval > 0) {
    w = std::min(w, pauseInterval);
    record->pauseInterval = pauseInterval;
  }
  bool paced = pauseInterval > 0 && pauseInterval < tasks;
  auto run = std::make_shared<Run>(*record, id, w, tasks, paced, std::move(routine), feedbackWindow,
                                   feedbackLabel, std::move(finished));
  run->programLink.emplace(ProgramWorkers().Token(),
                           [source = run->stop]() mutable { source.request_stop(); });
  for (int i = 1; i <= w; ++i) {
    // The new threads wait for this lock, so the counts are complete before any of them ends.
    bool started = record->Launch([run, i] {
      if (run->paced) {
        pool::PacedWorker(run, i);
      } else {
        pool::StripedWorker(run, i);
      }
    });
    if (started) {
      ++run->liveWorkers;
      ++run->runningWorkers;
    }
  }
  poolId = id;  // a new record keeps its id even when no worker could start
  if (run->liveWorkers == 0) return false;
  record->run = std::move(run);
  return true;
}

}  // namespace

bool ThreadPool::Start(int workers, int tasks, TaskRoutine routine, int& poolId,
                       WindowOps& feedbackWindow, Control feedbackLabel, int pauseInterval) const {
  return StartRun(workers, tasks, std::move(routine), poolId, &feedbackWindow, feedbackLabel,
                  pauseInterval, {});
}

bool ThreadPool::Start(int workers, int tasks, TaskRoutine routine, int& poolId,
                       RunFinished finished) const {
  if (!finished) return false;
  return StartRun(workers, tasks, std::move(routine), poolId, nullptr, Control{}, 0,
                  std::move(finished));
}

bool ThreadPool::Pause(int poolId) const {
  Record* record = pool::FindRecord(poolId);
  if (record == nullptr) return false;
  std::lock_guard lock(record->mutex);
  if (!record->run) return false;
  record->run->pauseFlag = true;
  return true;
}

bool ThreadPool::Resume(int poolId) const {
  Record* record = pool::FindRecord(poolId);
  if (record == nullptr) return false;
  std::lock_guard lock(record->mutex);
  if (!record->run) return false;
  record->run->pauseFlag = false;
  ++record->run->pauseEpoch;
  record->changed.notify_all();
  return true;
}

int ThreadPool::GetState(int poolId) const {
  Record* record = pool::FindRecord(poolId);
  if (record == nullptr) return kPoolMissing;
  std::lock_guard lock(record->mutex);
  if (!record->run) return kPoolIdle;
  return record->run->pauseFlag ? kPoolPaused : kPoolRunning;
}

bool ThreadPool::CloseHandles(int poolId) const {
  Record* record = pool::FindRecord(poolId);
  if (record == nullptr) return false;
  std::lock_guard lock(record->mutex);
  record->ReapDone();
  return true;
}

bool ThreadPool::Stop(int poolId) const {
  Record* record = nullptr;
  auto run = pool::ActiveRun(poolId, record);
  if (!run) return false;
  run->stop.request_stop();
  // A worker calling Stop on its own pool cannot wait for itself.
  int self = pool::IsWorkerOf(*run) ? 1 : 0;
  std::unique_lock lock(record->mutex);
  pool::WaitPumping(*record, lock, kStopLimit,
                    [&run, self] { return run->runningWorkers <= self; });
  if (run->liveWorkers > self) {
    run->abandoned = true;
    if (record->run == run) record->run.reset();
  }
  record->ReapDone();
  return true;
}

bool ThreadPool::Join(int poolId, std::chrono::milliseconds limit) const {
  Record* record = pool::FindRecord(poolId);
  if (record == nullptr) return false;
  auto self = std::this_thread::get_id();
  std::unique_lock lock(record->mutex);
  bool ended = pool::WaitPumping(*record, lock, limit, [record, self] {
    return std::ranges::all_of(record->handles, [self](const pool::Handle& handle) {
      return handle.done || handle.thread.get_id() == self;
    });
  });
  record->ReapDone();
  return ended;
}

void ThreadPool::SetPauseInterval(int poolId, int interval) const {
  if (interval <= 0) return;
  Record* record = pool::FindRecord(poolId);
  if (record == nullptr) return;
  std::lock_guard lock(record->mutex);
  record->pauseInterval = interval;
}

}  // namespace tenlevel
