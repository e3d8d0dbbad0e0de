// Tick fills into the in-memory window against the simulated service, each beside its floor:
//   3   1,000 rows, beside 1,000 sequential GETs of the quote endpoint over one kept-alive
//       connection. Every row of a fill costs one quote lookup, so a fill that reuses its
//       connection should cost little more than that floor (goal: ratio <= 1.5).
//   14  100 rows with the service 40 ms away (every reply delayed on the server), service request
//       included, beside the same service request and 100 sequential kept-alive quote GETs over
//       the same delay (goal: ratio <= 1.3): the fill must add no round trip of its own.
// Fill and floor alternate, so both see the same machine load, and both run on this program's
// main thread.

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
constexpr int kFarRows = 100;
constexpr int kFarRounds = 5;
constexpr std::chrono::milliseconds kFarLatency{40};
constexpr const char* kKey = "bench-key";
constexpr const char* kCode = "600123";

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A simulated service on a loopback port the OS chooses, replying after `latency`.
struct Service {
  explicit Service(std::chrono::milliseconds latency) : sim(OptionsOf(latency)) {
    port = sim.Start("127.0.0.1", 0);
    host = "127.0.0.1:" + std::to_string(port);
    settings = Settings{"http://" + host + "/", kKey, host, ""};
    quoteUrl = "http://" + host + "/list=sh" + kCode;
  }
  static SimServerOptions OptionsOf(std::chrono::milliseconds latency) {
    SimServerOptions options;
    options.accessKey = kKey;
    options.frozen = true;
    options.latency = latency;
    return options;
  }
  SimServer sim;
  int port = -1;
  std::string host;
  Settings settings;
  std::string quoteUrl;
};

// The rows the fill shows (the service's tick request, its records repeated to `rows`), then the
// fill itself; true when every row arrived.
bool QueryAndFill(const Service& service, int rows) {
  const std::string body = ServiceBody({{"zb", kCode}}, kKey);
  const std::string ticks = RepeatedTicks(PostToService(service.settings, body).text, rows);
  MemoryWindow window;
  const DisplayTicket ticket = window.BeginDisplay(View::kTicks);
  std::string code = kCode;
  FillTicks(window, ticket, Control::超级列表框_逐笔, ticks, code, service.settings);
  return static_cast<int>(window.Rows(Control::超级列表框_逐笔).size()) == rows;
}

bool ThousandRows(const Service& service) {
  const std::string ticks = RepeatedTicks(
      PostToService(service.settings, ServiceBody({{"zb", kCode}}, kKey)).text, kRows);
  std::vector<double> fill, floor;
  for (int i = 0; i < kRounds + 1; ++i) {
    MemoryWindow window;
    auto start = Clock::now();
    const DisplayTicket ticket = window.BeginDisplay(View::kTicks);
    std::string code = kCode;
    FillTicks(window, ticket, Control::超级列表框_逐笔, ticks, code, service.settings);
    const double fillMs = MillisSince(start);
    const bool full = window.Rows(Control::超级列表框_逐笔).size() == kRows;
    start = Clock::now();
    const int answered = KeepAliveGets(service.quoteUrl, kRows);
    const double floorMs = MillisSince(start);
    if (!full || answered != kRows) {
      std::fprintf(stderr, "tick_fill_bench: the fill or the floor came back short\n");
      return false;
    }
    std::printf("tick fill: %.1f ms, floor %.1f ms\n", fillMs, floorMs);
    if (i == 0) continue;  // warm-up
    fill.push_back(fillMs);
    floor.push_back(floorMs);
  }
  const double ours = Median(fill), base = Median(floor);
  PrintRow("3 tick fill 1,000 rows, in-memory window", Quantity(ours, "ms", 1),
           Quantity(base, "ms", 1), ours / base, "<= 1.5x", ours <= 1.5 * base);
  return true;
}

bool HundredRowsFarAway(const Service& service) {
  const std::string body = ServiceBody({{"zb", kCode}}, kKey);
  std::vector<double> fill, floor;
  for (int i = 0; i < kFarRounds; ++i) {
    auto start = Clock::now();
    const bool full = QueryAndFill(service, kFarRows);
    const double fillMs = MillisSince(start);
    start = Clock::now();
    int answered = 0;
    if (!RawPost(service.settings.serviceUrl, body).empty())
      answered = KeepAliveGets(service.quoteUrl, kFarRows);
    const double floorMs = MillisSince(start);
    if (!full || answered != kFarRows) {
      std::fprintf(stderr, "tick_fill_bench: the far fill or its floor came back short\n");
      return false;
    }
    std::printf("far tick fill: %.1f ms, floor %.1f ms\n", fillMs, floorMs);
    fill.push_back(fillMs);
    floor.push_back(floorMs);
  }
  const double ours = Median(fill), base = Median(floor);
  PrintRow("14 tick fill 100 rows, service 40 ms away", Quantity(ours, "ms", 0),
           Quantity(base, "ms", 0), ours / base, "<= 1.3x", ours <= 1.3 * base);
  return true;
}

int Run() {
  Service near(std::chrono::milliseconds(0));
  Service far(kFarLatency);
  if (near.port < 0 || far.port < 0) {
    std::fprintf(stderr, "tick_fill_bench: cannot start the simulated service\n");
    return 1;
  }
  const bool ok = ThousandRows(near) && HundredRowsFarAway(far);
  near.sim.Stop();
  far.sim.Stop();
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace tenlevel

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return tenlevel::Run();
}
