#include "runtime/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/worker_context.h"

namespace tenlevel {
namespace {

using namespace std::chrono_literals;

// A group stops what it wrapped before the call, lets later routines run, and still passes the
// program's own stop through.
TEST(StopGroup, StopsOnlyWhatRunsAndKeepsTheProgramsStop) {
  WorkerSet workers;
  StopGroup group;
  std::atomic<int> ended{0}, stopped{0};
  auto sleeper = [&] {
    if (!SleepFor(10s)) ++stopped;
    ++ended;
  };
  workers.Start(group.Wrap(sleeper));
  workers.Start(group.Wrap(sleeper));
  group.StopAll();
  ASSERT_TRUE(workers.WaitIdle(5s));
  EXPECT_EQ(stopped, 2);

  // A routine wrapped after the stop runs to its end.
  std::atomic<bool> ranThrough{false};
  workers.Start(group.Wrap([&] { ranThrough = SleepFor(20ms); }));
  ASSERT_TRUE(workers.WaitIdle(5s));
  EXPECT_TRUE(ranThrough);

  // The program's stop still reaches a wrapped routine.
  workers.Start(group.Wrap(sleeper));
  workers.RequestStop();
  ASSERT_TRUE(workers.WaitIdle(5s));
  EXPECT_EQ(stopped, 3);
  EXPECT_EQ(ended, 3);
}

}  // namespace
}  // namespace tenlevel
