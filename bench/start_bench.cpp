// Start-up and memory of the window beside a bare Qt window in the same theme showing a label in
// each of its CJK faces (hello_window), both started the same way on Qt's offscreen platform
// (figures 6 and 7):
//   6  launch to first painted window, median of alternating runs;
//   7  resident memory once the window has painted and settled, and its growth while the batch test
//      runs 62 workers against a simulated service in this process (on a loopback port).
// Usage: start_bench BIN_DIR [ROUNDS] [BATCH_SECONDS]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_row.h"
#include "sim/sim_server.h"

extern char** environ;

namespace tenlevel {
namespace {

constexpr const char* kKey = "bench-key";
constexpr double kGrowthGoalMiB = 20;
constexpr double kGoal = 1.3;  // the window beside the floor, for start time and RSS

// Runs `argv` with `extraEnv` added to this process's environment and the launch stamp set just
// before the start; returns what it printed on stdout ("" when it failed).
std::string RunChild(std::vector<std::string> argv, const std::vector<std::string>& extraEnv) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env;
  // The entries of `extraEnv` replace those of the same name.
  auto overridden = [&](const char* entry) {
    for (const std::string& extra : extraEnv) {
      const size_t name = extra.find('=') + 1;
      if (std::strncmp(entry, extra.c_str(), name) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!overridden(*e)) env.emplace_back(*e);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  const long long t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  env.push_back("TENLEVEL_BENCH_T0=" + std::to_string(t0));
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; !failed && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  if (!failed) waitpid(pid, &status, 0);
  return failed || !WIFEXITED(status) ? std::string() : text;
}

struct Start {
  double ms = 0;
  double rssKiB = 0;
};

bool ParseStart(const std::string& text, Start& start) {
  return std::sscanf(text.c_str(), "%lf %lf", &start.ms, &start.rssKiB) == 2;
}

// The figures, each child started with `config` (its settings folder) in its environment.
int Measure(const std::string& binDir, int rounds, int batchSeconds, const std::string& config) {
  std::vector<double> oursMs, bareMs, oursRss, bareRss;
  for (int i = 0; i < rounds + 1; ++i) {
    Start ours, bare;
    if (!ParseStart(RunChild({binDir + "/start_window"}, {config}), ours) ||
        !ParseStart(RunChild({binDir + "/hello_window"}, {config}), bare)) {
      std::fprintf(stderr, "start_bench: a window did not start\n");
      return 1;
    }
    if (i == 0) continue;  // warms the file cache for both
    oursMs.push_back(ours.ms);
    bareMs.push_back(bare.ms);
    oursRss.push_back(ours.rssKiB);
    bareRss.push_back(bare.rssKiB);
  }
  const double ms = Median(oursMs), bareStart = Median(bareMs);
  PrintRow("6 start to first painted window", Quantity(ms, "ms", 1), Quantity(bareStart, "ms", 1),
           ms / bareStart, "<= 1.3x", ms <= kGoal * bareStart);
  const double rss = Median(oursRss) / 1024, bareRssMiB = Median(bareRss) / 1024;
  PrintRow("7 RSS after start", Quantity(rss, "MiB", 1), Quantity(bareRssMiB, "MiB", 1),
           rss / bareRssMiB, "<= 1.3x", rss <= kGoal * bareRssMiB);

  SimServerOptions options;
  options.accessKey = kKey;
  SimServer sim(options);
  const int port = sim.Start("127.0.0.1", 0);
  if (port < 0) {
    std::fprintf(stderr, "start_bench: cannot start the simulated service\n");
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::string text =
      RunChild({binDir + "/start_window", "--batch", std::to_string(batchSeconds)},
               {config, "TENLEVEL_SERVICE_URL=http://" + host + "/",
                std::string("TENLEVEL_ACCESS_KEY=") + kKey, "TENLEVEL_QUOTE_HOST=" + host});
  sim.Stop();
  Start batchStart;
  double largestKiB = 0;
  if (!ParseStart(text, batchStart) ||
      std::sscanf(text.c_str() + text.find('\n') + 1, "%lf", &largestKiB) != 1) {
    std::fprintf(stderr, "start_bench: the batch run did not report\n");
    return 1;
  }
  const double growth = (largestKiB - batchStart.rssKiB) / 1024;
  PrintRow("7 RSS growth, 62-worker batch " + std::to_string(batchSeconds) + " s",
           Quantity(growth, "MiB", 1), Quantity(batchStart.rssKiB / 1024, "MiB", 1),
           growth / (batchStart.rssKiB / 1024), "< 20 MiB", growth < kGrowthGoalMiB);
  return 0;
}

int Run(const std::string& binDir, int rounds, int batchSeconds) {
  // Every start is a first start: what the window remembers goes to an empty folder of this run's
  // own, never the user's.
  char folder[] = "/tmp/tenlevel-start-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::fprintf(stderr, "start_bench: cannot make a settings folder\n");
    return 1;
  }
  const std::string config = std::string("XDG_CONFIG_HOME=") + folder;
  const int rc = Measure(binDir, rounds, batchSeconds, config);
  std::filesystem::remove_all(folder);
  return rc;
}

}  // namespace
}  // namespace tenlevel

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: start_bench BIN_DIR [ROUNDS] [BATCH_SECONDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
  const int batchSeconds = argc > 3 ? std::atoi(argv[3]) : 20;
  return tenlevel::Run(argv[1], rounds > 0 ? rounds : 10, batchSeconds > 0 ? batchSeconds : 20);
}
