// Fills 1,000 tick rows into the in-memory window against the simulated service, beside its floor:
// 1,000 sequential GETs of the quote endpoint over one kept-alive connection. Every row of a fill
// costs one quote lookup, so a fill that reuses its connection should cost little more than that
// floor (goal: ratio <= 1.5). Fill and floor alternate, so both see the same machine load.

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "window/memory_window.h"
#include "bench_row.h"
#include "floor_requests.h"
#include "tick_sample.h"
#include "queries/service_request.h"
#include "queries/ticks.h"
#include "sim/sim_server.h"

namespace tenlevel {
namespace {

constexpr int kRows = 1000;
constexpr int kRounds = 15;
constexpr const char* kKey = "bench-key";
constexpr const char* kCode = "600123";

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A tick reply of kRows records: the service's own records, repeated.
std::string ThousandTicks(const Settings& settings) {
  const std::string reply = PostToService(settings, ServiceBody({{"zb", kCode}}, kKey)).text;
  return RepeatedTicks(reply, kRows);
}

int Run() {
  SimServerOptions options;
  options.accessKey = kKey;
  options.frozen = true;
  SimServer sim(options);
  const int port = sim.Start("127.0.0.1", 0);
  if (port < 0) {
    std::fprintf(stderr, "tick_fill_bench: cannot start the simulated service\n");
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const Settings settings{"http://" + host + "/", kKey, host, ""};
  const std::string ticks = ThousandTicks(settings);
  const std::string quoteUrl = "http://" + host + "/list=sh" + kCode;
  std::vector<double> fill, floor;
  for (int i = 0; i < kRounds + 1; ++i) {
    MemoryWindow window;
    auto start = Clock::now();
    const DisplayTicket ticket = window.BeginDisplay(View::kTicks);
    std::string code = kCode;
    FillTicks(window, ticket, Control::超级列表框_逐笔, ticks, code, settings);
    const double fillMs = MillisSince(start);
    start = Clock::now();
    const int answered = KeepAliveGets(quoteUrl, kRows);
    const double floorMs = MillisSince(start);
    if (window.Rows(Control::超级列表框_逐笔).size() != kRows || answered != kRows) {
      std::fprintf(stderr, "tick_fill_bench: the fill or the floor came back short\n");
      return 1;
    }
    if (i == 0) continue;  // warm-up
    fill.push_back(fillMs);
    floor.push_back(floorMs);
  }
  sim.Stop();
  const double ours = Median(fill), base = Median(floor);
  PrintRow("3 tick fill 1,000 rows, in-memory window", Quantity(ours, "ms", 1),
           Quantity(base, "ms", 1), ours / base, "<= 1.5x", ours <= 1.5 * base);
  return 0;
}

}  // namespace
}  // namespace tenlevel

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return tenlevel::Run();
}
