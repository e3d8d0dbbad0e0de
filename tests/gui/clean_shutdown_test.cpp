// The window at exit: closing it while a tick fill waits on slow lookups and a batch of 62 workers
// runs ends the process promptly. A program of its own, so that the sanitizer pass builds it
// without the other window tests.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "batch/batch_test.h"
#include "batch/thread_pool.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "support/fixture_server.h"

extern char** environ;

namespace tenlevel {
namespace {

using namespace std::chrono_literals;

constexpr char kClosingMarker[] = "closing the window";

// A real-time tick reply of `count` records.
std::string TickReply(int count) {
  std::string reply;
  for (int i = count; i >= 1; --i) {
    reply += std::to_string(i) + "|09:31:05.120|10.50|12000|126000|1|2|2";
    if (i > 1) reply += ",";
  }
  return reply;
}

// Run by CleanShutdown.ProcessEndsPromptlyAfterTheWindowCloses in a process of its own: opens the
// window, starts a tick fill whose lookups drip a byte a second and the batch test (62 codes), and
// closes the window while both run. The process then ends the normal way.
TEST(CleanShutdown, DISABLED_CloseDuringTickFillAndBatch) {
  FixtureServer quotes([](const FixtureRequest&) {
    FixtureReply reply;
    reply.fault = FixtureFault::kDrip;
    reply.dripInterval = 1000ms;
    return reply;
  });
  FixtureServer service([](const FixtureRequest& request) {
    FixtureReply reply;
    reply.body = request.body.find("&zb=") != std::string::npos
                     ? TickReply(200)
                     : "600123,n,10.00,x,x,x,10.50,11.00,9.00|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10[t]a1";
    return reply;
  });
  const std::string quoteHost = "127.0.0.1:" + std::to_string(quotes.Port());
  auto* window = new MainWindow(Settings{service.BaseUrl(), "k", quoteHost, ""});
  window->show();
  FindControl<QPushButton>(window, "按钮3")->click();
  FindControl<QPushButton>(window, "按钮5")->click();
  ASSERT_TRUE(WaitUntil([&] {
    return quotes.RequestCount() >= 1 && service.RequestCount() >= 63 &&
           BatchState() == kPoolRunning;
  }, 20000));
  std::printf("%s\n", kClosingMarker);
  std::fflush(stdout);
  window->close();
  delete window;
}

// Reads the child's output until `marker` shows; false when the output ends or 30 s pass first.
bool ReadUntil(int fd, std::string& output, const std::string& marker) {
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (output.find(marker) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char chunk[4096];
    ssize_t got = read(fd, chunk, sizeof(chunk));
    if (got <= 0) return false;
    output.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

TEST(CleanShutdown, ProcessEndsPromptlyAfterTheWindowCloses) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=CleanShutdown.DISABLED_CloseDuringTickFillAndBatch";
  std::string alsoDisabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), alsoDisabled.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  std::string output;
  ASSERT_TRUE(ReadUntil(out[0], output, kClosingMarker)) << output;
  auto closedAt = std::chrono::steady_clock::now();
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - closedAt < 10s) {
    std::this_thread::sleep_for(5ms);
  }
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - closedAt);
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ReadUntil(out[0], output, "\x01");  // the rest of the output, up to its end
  close(out[0]);
  RecordProperty("exit_ms", static_cast<int>(took.count()));
  ASSERT_EQ(ended, child) << "still running 10 s after the close\n" << output;
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  // The goal is well under a second; the bound leaves room for a loaded machine.
  EXPECT_LT(took, 3s) << output;
}

}  // namespace
}  // namespace tenlevel
