// The ten-level query end to end (request, parse, display into the in-memory window) beside its
// floor: a bare libcurl POST of the same body to the same simulated service, on a new connection
// each time as the query makes it. The two alternate, so both see the same machine load.

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "window/memory_window.h"
#include "bench_row.h"
#include "floor_requests.h"
#include "queries/service_request.h"
#include "queries/ten_levels.h"
#include "sim/sim_server.h"

namespace tenlevel {
namespace {

constexpr int kWarmUp = 20;
constexpr int kRounds = 400;
constexpr const char* kKey = "bench-key";
constexpr const char* kCode = "600123";

using Clock = std::chrono::steady_clock;

double MicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

int Run() {
  SimServerOptions options;
  options.accessKey = kKey;
  options.frozen = true;
  SimServer sim(options);
  const int port = sim.Start("127.0.0.1", 0);
  if (port < 0) {
    std::fprintf(stderr, "ten_levels_bench: cannot start the simulated service\n");
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const Settings settings{"http://" + host + "/", kKey, host, ""};
  const std::string body = ServiceBody({{"two", kCode}}, kKey);

  MemoryWindow window;
  window.SetControlText(Control::编辑框2, kCode);
  std::vector<double> query, floor;
  for (int i = 0; i < kWarmUp + kRounds; ++i) {
    auto start = Clock::now();
    QueryTenLevels(window, settings);
    const double queryMicros = MicrosSince(start);
    start = Clock::now();
    const bool answered = !RawPost(settings.serviceUrl, body).empty();
    const double floorMicros = MicrosSince(start);
    if (!answered || window.Runs(Control::超级编辑框_十档数据).size() != 53) {
      std::fprintf(stderr, "ten_levels_bench: no ten-level reply\n");
      return 1;
    }
    if (i < kWarmUp) continue;
    query.push_back(queryMicros);
    floor.push_back(floorMicros);
  }
  sim.Stop();
  const double ours = Median(query), base = Median(floor);
  std::printf("QueryTenLevels median %.0f us, raw POST median %.0f us (%d rounds)\n", ours, base,
              kRounds);
  PrintRow("1 ten levels, in-memory window", Quantity(ours, "us"), Quantity(base, "us"),
           ours / base, "<= 1.2x", ours <= 1.2 * base);
  return 0;
}

}  // namespace
}  // namespace tenlevel

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return tenlevel::Run();
}
