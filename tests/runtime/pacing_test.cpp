/*
 * Tests the pacing helpers: Delay turns an amount and a unit code into a wait, DelayDuration
 * computes that wait with saturation, and Delay and SleepFor end early once the WorkerSet running
 * them is asked to stop. Each stop test starts a routine with WorkerSet::Start, calls RequestStop
 * from the test thread and then WaitIdle with a bound, so a wait that ignores the stop fails the
 * test instead of hanging it. One test installs event loop hooks with SetEventLoopHooks and clears
 * them afterwards. The last tests check that a stopped set runs nothing and that StopRequested
 * answers per thread.
 */
#include "runtime/pacing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>

#include "runtime/worker_context.h"
#include "runtime/workers.h"

namespace tenlevel {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

long long ElapsedMs(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

TEST(Delay, WaitsTheAmountInItsUnit) {
  struct Case {
    long long amount;
    int unit;
    long long atLeastMs;
  };
  // Only a lower bound is checked, since scheduling can overshoot: 30 in unit 0 waits at least 30
  // ms, 1 in unit 1 at least 1000 ms, 2 in unit 40 at least 80 ms, and a zero amount has no floor.
  for (const auto& c : {Case{30, 0, 30}, Case{1, 1, 1000}, Case{2, 40, 80}, Case{0, 1, 0}}) {
    auto start = Clock::now();
    Delay(c.amount, c.unit);
    EXPECT_GE(ElapsedMs(start), c.atLeastMs) << c.amount << " unit " << c.unit;
  }
}

TEST(Delay, ReturnsEarlyWhenTheWorkerIsAskedToStop) {
  WorkerSet workers;
  // Starting at -1 lets the check below prove that the worker got past Delay and stored a time.
  std::atomic<long long> waited{-1};
  workers.Start([&] {
    auto start = Clock::now();
    Delay(60, 1);  // a minute, unless stopped
    waited = ElapsedMs(start);
  });
  std::this_thread::sleep_for(milliseconds(50));
  workers.RequestStop();
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(5)));
  EXPECT_GE(waited.load(), 0);
  // Under 5000 ms shows that the stop cut the minute short rather than the wait running out.
  EXPECT_LT(waited.load(), 5000);
}

TEST(Delay, DurationSaturatesInsteadOfOverflowing) {
  using std::chrono::hours;
  // Zero, negative amounts and negative units give no wait, while anything at or beyond 24 * 30
  // hours, or whose product would overflow, clamps to kLongestWait; 2 hours is still exact.
  const struct {
    long long amount;
    int unit;
    milliseconds wait;
  } cases[] = {
      {30, 0, milliseconds(30)},          {2, 1, milliseconds(2000)},
      {3, 2, milliseconds(180'000)},      {2, 3, hours(2)},
      {2, 40, milliseconds(80)},          {24 * 30, 3, kLongestWait},
      {24 * 30 + 1, 3, kLongestWait},     {INT_MAX, 3, kLongestWait},
      {LLONG_MAX, 0, kLongestWait},       {LLONG_MAX, 3, kLongestWait},
      {LLONG_MAX, INT_MAX, kLongestWait}, {0, 1, milliseconds(0)},
      {-1, 3, milliseconds(0)},           {LLONG_MIN, 3, milliseconds(0)},
      {5, -2, milliseconds(0)},           {LLONG_MAX, INT_MIN, milliseconds(0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DelayDuration(c.amount, c.unit), c.wait) << c.amount << " unit " << c.unit;
  }
}

TEST(Delay, LongestWaitsStillEndAtOnceOnAStop) {
  const struct {
    const char* name;
    std::function<void()> wait;
  } cases[] = {
      {"Delay(INT_MAX, 3)", [] { Delay(INT_MAX, 3); }},
      {"Delay(LLONG_MAX, 0)", [] { Delay(LLONG_MAX, 0); }},
      {"SleepFor(max)", [] { SleepFor(milliseconds::max()); }},
  };
  for (const auto& c : cases) {
    WorkerSet workers;
    // The worker sets started before it waits, so the stop below is sent only after the thread is
    // running.
    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
    workers.Start([&] {
      started = true;
      c.wait();
      returned = true;
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(milliseconds(20));  // most likely inside the wait by now
    workers.RequestStop();
    // The bound only keeps a broken build from hanging; a sound one returns at once.
    ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(10))) << c.name;
    // returned shows the wait itself came back, not only that WaitIdle timed out in time.
    EXPECT_TRUE(returned.load()) << c.name;
  }
}

TEST(Delay, OnTheEventThreadKeepsDispatching) {
  std::atomic<int> pumps{0};
  // The first hook returns true; the second and third count each call into pumps, and the third
  // also sleeps the milliseconds it is given.
  SetEventLoopHooks({[] { return true; }, [&] { ++pumps; },
                     [&](int ms) {
                       ++pumps;
                       std::this_thread::sleep_for(milliseconds(ms));
                     }});
  Delay(120);
  PumpEvents();
  // Clearing the hooks matters because they capture the local pumps by reference, which is gone
  // once this test returns.
  SetEventLoopHooks({});
  // Calls come from Delay's 120 ms wait plus the explicit PumpEvents, so at least three are
  // expected.
  EXPECT_GE(pumps.load(), 3);
}

TEST(WorkerSet, StartAfterStopRunsNothing) {
  WorkerSet workers;
  workers.RequestStop();
  std::atomic<bool> ran{false};
  workers.Start([&] { ran = true; });
  // A set stopped before Start must run nothing: WaitIdle succeeds at once and Live reports no
  // workers.
  EXPECT_TRUE(workers.WaitIdle(milliseconds(100)));
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(workers.Live(), 0u);
}

TEST(WorkerSet, WorkersSeeTheStopThroughTheirScope) {
  WorkerSet workers;
  std::atomic<bool> sawStop{false};
  workers.Start([&] {
    while (!StopRequested()) std::this_thread::sleep_for(milliseconds(1));
    sawStop = true;
  });
  workers.RequestStop();
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(5)));
  EXPECT_TRUE(sawStop.load());
  // StopRequested reads the calling thread's scope, so the test thread sees false even though this
  // set was stopped.
  EXPECT_FALSE(StopRequested());  // this thread has no scope
}

}  // namespace
}  // namespace tenlevel
