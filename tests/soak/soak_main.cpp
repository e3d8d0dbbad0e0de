// tenlevel-soak MINUTES: one long-lived client against a running data service (scripts/soak starts
// tenlevel-sim and passes it through the settings' environment). In one window, as a user would,
// the batch test runs all the time while every view is filled over and over. The resident set size
// is taken once the warm-up is over (every worker has run, every view has been filled many times)
// and at the end. Prints the figures and exits 1 when any request failed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "window/memory_window.h"
#include "settings/settings.h"
#include "batch/batch_test.h"
#include "queries/big_orders.h"
#include "queries/order_queue.h"
#include "queries/service_log.h"
#include "queries/ten_levels.h"
#include "queries/tick_page.h"
#include "queries/ticks.h"

namespace tenlevel {
namespace {

long ResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

struct Tally {
  std::atomic<long> requests{0};
  std::atomic<long> failedRequests{0};
  std::atomic<long> batchReplies{0};
};

int Soak(double minutes) {
  const Settings settings = LoadSettings();
  const auto duration = std::chrono::milliseconds(static_cast<long long>(minutes * 60000));
  const auto start = std::chrono::steady_clock::now();
  const auto warmedUp = start + std::min<std::chrono::milliseconds>(duration / 5, std::chrono::minutes(1));
  const auto end = start + duration;
  Tally tally;
  SetQueryObserver([&tally](const QueryReport& report) {
    if (report.end == QueryEnd::kRunning) return;
    tally.requests++;
    if (report.Failed()) tally.failedRequests++;
  });
  SetBatchObserver([&tally](const BatchReply&) { tally.batchReplies++; });
  MemoryWindow window;  // 编辑框3 holds the built-in codes
  BatchTestClicked(window, settings);

  using Query = QueryReport (*)(WindowOps&, const Settings&);
  const Query queries[] = {QueryTenLevels, QueryOrderQueue, QueryBigOrders, QueryTicks,
                           QueryTickPage};
  const char* const codes[] = {"600100", "000001", "600300"};
  long fills = 0, startKib = 0;
  for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
    for (Query query : queries) {
      window.SetControlText(Control::编辑框2, codes[round % 3]);
      window.SetControlText(Control::页码, std::to_string(1 + round % 5));
      query(window, settings);
      ++fills;
    }
    if (startKib == 0 && std::chrono::steady_clock::now() >= warmedUp) startKib = ResidentKib();
    if (round % 200 == 0) {
      std::printf("soak: %ld fills, rss %ld KiB\n", fills, ResidentKib());
      std::fflush(stdout);
    }
  }
  const long endKib = ResidentKib();  // while the batch still runs, as at the start
  StopBatch();
  SetBatchObserver({});
  SetQueryObserver({});
  const double growth = startKib > 0 ? 100.0 * (endKib - startKib) / startKib : 0;
  std::printf(
      "soak: %.1f min; %ld fills, %ld batch replies; requests %ld, failed %ld; "
      "rss start %ld KiB, end %ld KiB, growth %.1f%%; errors %ld\n",
      minutes, fills, tally.batchReplies.load(), tally.requests.load(),
      tally.failedRequests.load(), startKib, endKib, growth, tally.failedRequests.load());
  return tally.failedRequests == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tenlevel

int main(int argc, char** argv) {
  double minutes = argc > 1 ? std::atof(argv[1]) : 10;
  if (minutes <= 0) {
    std::fprintf(stderr, "usage: tenlevel-soak MINUTES\n");
    return 2;
  }
  return tenlevel::Soak(minutes);
}
