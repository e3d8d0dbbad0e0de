#include "batch/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "runtime/worker_context.h"
#include "window/memory_window.h"

namespace tenlevel {
namespace {

using namespace std::chrono_literals;

constexpr auto kNoHang = 20s;  // generous: only a hang exceeds it

// Records the tasks a pool runs (per thread, in order) and the feedback on 标签4, and lets the test
// wait for either.
class PoolProbe : public ::testing::Test {
 protected:
  PoolProbe() {
    window.SetLabelFeedbackHandler(Control::标签4, [this](int code, int value) {
      std::lock_guard lock(mutex);
      feedback.push_back({code, value});
      changed.notify_all();
    });
  }

  ~PoolProbe() override {
    if (poolId > 0) {
      pool.Stop(poolId);
      EXPECT_TRUE(pool.Join(poolId, kNoHang));  // the window must outlive the pool's threads
    }
  }

  // A task routine that records its call, then runs `rest`.
  TaskRoutine Recorder(std::function<void()> rest = {}) {
    return [this, rest](int taskNo) {
      {
        std::lock_guard lock(mutex);
        ++runs[taskNo];
        byThread[std::this_thread::get_id()].push_back(taskNo);
        ++calls;
      }
      changed.notify_all();
      if (rest) rest();
    };
  }

  bool Start(int workers, int tasks, TaskRoutine routine, int pauseInterval = 0) {
    return pool.Start(workers, tasks, std::move(routine), poolId, window, Control::标签4,
                      pauseInterval);
  }

  template <typename Ready>
  bool WaitFor(Ready ready, std::chrono::milliseconds limit = kNoHang) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, ready);
  }

  // Feedback of `code` so far. Caller holds `mutex`.
  int CountLocked(int code) const {
    int n = 0;
    for (auto [c, v] : feedback) n += c == code ? 1 : 0;
    return n;
  }
  int Count(int code) {
    std::lock_guard lock(mutex);
    return CountLocked(code);
  }
  bool WaitFinished() {
    return WaitFor([this] { return CountLocked(kPoolFinished) > 0; });
  }

  std::set<int> TasksRun() {
    std::lock_guard lock(mutex);
    std::set<int> tasks;
    for (auto [task, n] : runs) tasks.insert(task);
    return tasks;
  }

  // Every task 1..n ran exactly once.
  void ExpectEachTaskOnce(int n) {
    std::lock_guard lock(mutex);
    ASSERT_EQ(runs.size(), static_cast<size_t>(n));
    for (int t = 1; t <= n; ++t) EXPECT_EQ(runs[t], 1) << "task " << t;
  }

  std::multiset<std::vector<int>> Stripes() {
    std::lock_guard lock(mutex);
    std::multiset<std::vector<int>> stripes;
    for (const auto& [id, tasks] : byThread) stripes.insert(tasks);
    return stripes;
  }

  ThreadPool pool;
  MemoryWindow window;
  int poolId = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<int, int>> feedback;
  std::map<int, int> runs;
  std::map<std::thread::id, std::vector<int>> byThread;
  int calls = 0;
};

TEST_F(PoolProbe, StartRefusesZeroNegativeOrMissingArguments) {
  struct Case {
    int workers, tasks;
    bool routine;
  };
  const Case cases[] = {{0, 5, true}, {5, 0, true}, {-1, 5, true}, {5, -2, true}, {2, 2, false}};
  for (const Case& c : cases) {
    int id = 0;
    TaskRoutine routine = c.routine ? Recorder() : TaskRoutine();
    EXPECT_FALSE(pool.Start(c.workers, c.tasks, routine, id, window, Control::标签4))
        << c.workers << "/" << c.tasks;
    EXPECT_EQ(id, 0);
  }
}

TEST_F(PoolProbe, NewPoolsGetConsecutiveIdsAndABusyPoolRefuses) {
  int first = 0, second = 0;
  std::atomic<bool> release = false;
  auto hold = Recorder([&release] {
    while (!release && SleepFor(1ms)) {
    }
  });
  ASSERT_TRUE(pool.Start(1, 1, hold, first, window, Control::标签4));
  ASSERT_TRUE(pool.Start(1, 1, Recorder(), second, window, Control::标签4));
  EXPECT_GT(first, 0);
  EXPECT_EQ(second, first + 1);
  ASSERT_TRUE(WaitFor([this] { return calls == 2; }));

  int busy = first;
  EXPECT_FALSE(pool.Start(3, 3, Recorder(), busy, window, Control::标签4));
  EXPECT_EQ(busy, first);
  EXPECT_EQ(pool.GetState(first), kPoolRunning);
  release = true;
  EXPECT_TRUE(pool.Join(first, kNoHang));
  EXPECT_TRUE(pool.Join(second, kNoHang));
  EXPECT_EQ(Count(kPoolFinished), 2);
  EXPECT_EQ(pool.GetState(first), kPoolIdle);
  EXPECT_EQ(calls, 2);  // the refused start ran nothing
}

// Striped runs: the task sets of the workers, the W cap at N and at P >= N (still striped).
TEST_F(PoolProbe, StripedRunsGiveEachWorkerItsStripe) {
  struct Case {
    int workers, tasks, pauseInterval;
    std::multiset<std::vector<int>> stripes;
  };
  const Case cases[] = {
      {3, 7, 0, {{1, 4, 7}, {2, 5}, {3, 6}}},
      {5, 2, 0, {{1}, {2}}},           // W > N: only N workers
      {2, 5, 5, {{1, 3, 5}, {2, 4}}},  // P >= N: striped
      {4, 5, 9, {{1, 5}, {2}, {3}, {4}}},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard lock(mutex);
      runs.clear();
      byThread.clear();
      feedback.clear();
    }
    ASSERT_TRUE(Start(c.workers, c.tasks, Recorder(), c.pauseInterval));
    ASSERT_TRUE(WaitFinished());
    ASSERT_TRUE(pool.Join(poolId, kNoHang));
    ExpectEachTaskOnce(c.tasks);
    EXPECT_EQ(Stripes(), c.stripes) << c.workers << "/" << c.tasks;
    std::lock_guard lock(mutex);
    ASSERT_EQ(feedback.size(), 1u);  // code 1 once, no pause points
    EXPECT_EQ(feedback[0], std::make_pair(kPoolFinished, poolId));
  }
  EXPECT_EQ(pool.GetState(poolId), kPoolIdle);
}

// Paced W=2, P=3, N=10: pause points at tickets 3, 6 and 9; task 10 runs at the first. At each
// point every worker has parked with the tickets before the point done, and nothing more runs
// until Resume.
TEST_F(PoolProbe, PacedRunPausesAtEachPausePointUntilResumed) {
  ASSERT_TRUE(Start(2, 10, Recorder(), 3));
  const std::set<int> atPoint[] = {{1, 2, 10}, {1, 2, 3, 4, 5, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 10}};
  for (int point = 0; point < 3; ++point) {
    ASSERT_TRUE(WaitFor([&] { return CountLocked(kPoolPausePoint) == point + 1; }));
    EXPECT_EQ(pool.GetState(poolId), kPoolPaused);
    EXPECT_EQ(TasksRun(), atPoint[point]) << "pause point " << point + 1;
    std::this_thread::sleep_for(30ms);  // parked workers stay parked
    EXPECT_EQ(TasksRun(), atPoint[point]);
    EXPECT_EQ(Count(kPoolFinished), 0);
    EXPECT_TRUE(pool.Resume(poolId));
  }
  ASSERT_TRUE(WaitFinished());
  ExpectEachTaskOnce(10);
  std::lock_guard lock(mutex);
  EXPECT_EQ(CountLocked(kPoolPausePoint), 3);
  EXPECT_EQ(feedback.back(), std::make_pair(kPoolFinished, poolId));
  for (auto [code, value] : feedback) EXPECT_EQ(value, poolId);
}

// A pause interval below W caps the workers at P; a later SetPauseInterval moves the pause points
// (0 and negatives are ignored), and task N still runs only once.
TEST_F(PoolProbe, PauseIntervalCapsWorkersAndCanChangeMidRun) {
  ASSERT_TRUE(Start(4, 10, Recorder(), 1));
  for (int point = 1; point <= 9; ++point) {
    ASSERT_TRUE(WaitFor([&] { return CountLocked(kPoolPausePoint) == point; }));
    if (point == 1) {
      pool.SetPauseInterval(poolId, 0);
      pool.SetPauseInterval(poolId, -3);
    }
    EXPECT_TRUE(pool.Resume(poolId));
  }
  ASSERT_TRUE(WaitFinished());
  ExpectEachTaskOnce(10);
  EXPECT_EQ(Stripes().size(), 1u);  // one worker
  EXPECT_EQ(Count(kPoolPausePoint), 9);

  {
    std::lock_guard lock(mutex);
    runs.clear();
    feedback.clear();
  }
  ASSERT_TRUE(pool.Join(poolId, kNoHang));
  ASSERT_TRUE(Start(1, 10, Recorder(), 3));
  ASSERT_TRUE(WaitFor([&] { return CountLocked(kPoolPausePoint) == 1; }));
  pool.SetPauseInterval(poolId, 4);  // next points: tickets 4 and 8
  for (int point = 1; point <= 3; ++point) {
    ASSERT_TRUE(WaitFor([&] { return CountLocked(kPoolPausePoint) == point; }));
    EXPECT_TRUE(pool.Resume(poolId));
  }
  ASSERT_TRUE(WaitFinished());
  ExpectEachTaskOnce(10);
  EXPECT_EQ(Count(kPoolPausePoint), 3);
}

TEST_F(PoolProbe, StateAndOperationsOfMissingAndIdlePools) {
  EXPECT_EQ(pool.GetState(0), kPoolMissing);
  EXPECT_EQ(pool.GetState(-1), kPoolMissing);
  EXPECT_EQ(pool.GetState(1 << 30), kPoolMissing);
  for (int id : {0, -1, 1 << 30}) {
    EXPECT_FALSE(pool.Pause(id));
    EXPECT_FALSE(pool.Resume(id));
    EXPECT_FALSE(pool.Stop(id));
    EXPECT_FALSE(pool.CloseHandles(id));
    pool.SetPauseInterval(id, 3);  // ignored
  }
  ASSERT_TRUE(Start(2, 2, Recorder()));
  ASSERT_TRUE(WaitFinished());
  ASSERT_TRUE(pool.Join(poolId, kNoHang));
  EXPECT_EQ(pool.GetState(poolId), kPoolIdle);
  EXPECT_FALSE(pool.Pause(poolId));
  EXPECT_FALSE(pool.Resume(poolId));
  EXPECT_FALSE(pool.Stop(poolId));
  EXPECT_TRUE(pool.CloseHandles(poolId));
  EXPECT_TRUE(pool.CloseHandles(poolId));  // nothing is joined twice
}

// Under load: a pause holds (each worker finishes at most the task it is in), a resume of workers
// that are not parked is harmless, and the run then completes with every task once.
TEST_F(PoolProbe, PauseHoldsAndResumeCompletesTheRun) {
  ASSERT_TRUE(Start(3, 60, Recorder([] { SleepFor(5ms); })));
  EXPECT_EQ(pool.GetState(poolId), kPoolRunning);
  EXPECT_TRUE(pool.Resume(poolId));  // nobody parked: nothing happens
  ASSERT_TRUE(WaitFor([this] { return calls >= 3; }));
  ASSERT_TRUE(pool.Pause(poolId));
  int callsAtPause = 0;
  {
    std::lock_guard lock(mutex);
    callsAtPause = calls;
  }
  EXPECT_EQ(pool.GetState(poolId), kPoolPaused);
  std::this_thread::sleep_for(200ms);
  {
    std::lock_guard lock(mutex);
    EXPECT_LE(calls, callsAtPause + 3);
    EXPECT_EQ(CountLocked(kPoolFinished), 0);
  }
  EXPECT_TRUE(pool.Resume(poolId));
  EXPECT_EQ(pool.GetState(poolId), kPoolRunning);
  ASSERT_TRUE(WaitFinished());
  ExpectEachTaskOnce(60);
}

// Many quick pause/resume pairs from another thread never leave a worker parked.
TEST_F(PoolProbe, NoResumeIsEverMissed) {
  ASSERT_TRUE(Start(4, 200, Recorder([] { SleepFor(1ms); })));
  for (int i = 0; i < 300 && pool.GetState(poolId) != kPoolIdle; ++i) {
    pool.Pause(poolId);
    if (i % 3 == 0) std::this_thread::yield();
    pool.Resume(poolId);
  }
  ASSERT_TRUE(WaitFinished());
  ExpectEachTaskOnce(200);
}

// Stop ends workers that never return by themselves, parked or not, and within the 5000 ms; the
// pool is idle afterwards and starts again.
TEST_F(PoolProbe, StopEndsEndlessWorkersAndThePoolStartsAgain) {
  for (bool pausedFirst : {false, true}) {
    {
      std::lock_guard lock(mutex);
      feedback.clear();
      calls = 0;
    }
    ASSERT_TRUE(Start(4, 4, Recorder([] {
                        while (SleepFor(2ms)) {
                        }
                      })));
    ASSERT_TRUE(WaitFor([this] { return calls == 4; }));
    if (pausedFirst) {
      ASSERT_TRUE(pool.Pause(poolId));
    }
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(pool.Stop(poolId));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s) << "Stop waited for its limit";
    EXPECT_EQ(pool.GetState(poolId), kPoolIdle);
    EXPECT_EQ(Count(kPoolFinished), 1);  // the last worker's feedback came before Stop returned
    EXPECT_FALSE(pool.Stop(poolId));
    ASSERT_TRUE(pool.Join(poolId, kNoHang));
  }
  {
    std::lock_guard lock(mutex);
    runs.clear();
  }
  ASSERT_TRUE(Start(2, 3, Recorder()));
  ASSERT_TRUE(WaitFor([this] { return CountLocked(kPoolFinished) == 2; }));
  ExpectEachTaskOnce(3);
}

// A run without a window tells its end to its callback alone: once, on the worker that ended
// last, after every task has returned, whether the run ran out or was stopped (before Stop
// returns).
TEST_F(PoolProbe, ARunWithoutAWindowTellsItsEndToItsCallback) {
  EXPECT_FALSE(pool.Start(2, 3, Recorder(), poolId, RunFinished{}));
  struct Case {
    const char* name;
    int workers, tasks;
    bool endless;  // the tasks run until the pool is stopped
  };
  const Case cases[] = {
      {"runs out", 3, 7, false},
      {"stopped", 4, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int returned = 0;  // guarded by `mutex`, as are the rest
    int ends = 0;
    int returnedAtEnd = -1;
    std::thread::id endThread;
    {
      std::lock_guard lock(mutex);
      runs.clear();
      byThread.clear();
      calls = 0;
    }
    auto task = Recorder([this, &c, &returned] {
      while (c.endless && SleepFor(2ms)) {
      }
      std::lock_guard lock(mutex);
      ++returned;
    });
    ASSERT_TRUE(pool.Start(c.workers, c.tasks, task, poolId, [&] {
      std::lock_guard lock(mutex);
      ++ends;
      returnedAtEnd = returned;
      endThread = std::this_thread::get_id();
      changed.notify_all();
    }));
    if (c.endless) {
      ASSERT_TRUE(WaitFor([this, &c] { return calls == c.tasks; }));
      EXPECT_TRUE(pool.Stop(poolId));
    } else {
      ASSERT_TRUE(WaitFor([&ends] { return ends > 0; }));
    }
    EXPECT_EQ(pool.GetState(poolId), kPoolIdle);
    ASSERT_TRUE(pool.Join(poolId, kNoHang));
    std::lock_guard lock(mutex);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(returnedAtEnd, c.tasks);
    EXPECT_TRUE(byThread.contains(endThread)) << "not called on a worker";
    EXPECT_TRUE(feedback.empty());
  }
}

// A paced run stopped while parked at a pause point ends at once and sends no pause feedback late.
TEST_F(PoolProbe, StopAtAPausePoint) {
  ASSERT_TRUE(Start(2, 10, Recorder(), 3));
  ASSERT_TRUE(WaitFor([this] { return CountLocked(kPoolPausePoint) == 1; }));
  EXPECT_TRUE(pool.Stop(poolId));
  EXPECT_EQ(pool.GetState(poolId), kPoolIdle);
  ASSERT_TRUE(pool.Join(poolId, kNoHang));
  EXPECT_EQ(Count(kPoolPausePoint), 1);
  EXPECT_EQ(Count(kPoolFinished), 1);
}

// A task routine may stop its own pool: the other workers end, it is not waited for.
TEST_F(PoolProbe, AWorkerMayStopItsOwnPool) {
  std::atomic<bool> stopped = false;
  ASSERT_TRUE(Start(3, 3, [this, &stopped](int taskNo) {
    if (taskNo == 2) {
      SleepFor(20ms);
      stopped = ThreadPool().Stop(poolId);
      return;
    }
    while (SleepFor(2ms)) {
    }
  }));
  ASSERT_TRUE(WaitFinished());
  ASSERT_TRUE(pool.Join(poolId, kNoHang));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Count(kPoolFinished), 1);
}

}  // namespace
}  // namespace tenlevel
