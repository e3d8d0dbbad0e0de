// Fills 1,000 tick rows against the simulated service and sets the time beside its floor: 1,000
// sequential GETs of the quote endpoint over one kept-alive connection. Every row of a fill costs
// one quote lookup, so a fill that reuses its connection should cost little more than that floor
// (goal: ratio <= 1.5).

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/memory_window.h"
#include "bench_row.h"
#include "queries/service_request.h"
#include "queries/ticks.h"
#include "sim/sim_server.h"

namespace tenlevel {
namespace {

constexpr int kRows = 1000;
constexpr const char* kKey = "bench-key";

Settings benchSettings;
std::string thousandTicks;  // a tick reply of kRows records

void TickFill(benchmark::State& state) {
  for (auto _ : state) {
    MemoryWindow window;
    DisplayTicket ticket = window.BeginDisplay(View::kTicks);
    std::string code = "600123";
    FillTicks(window, ticket, Control::超级列表框_逐笔, thousandTicks, code, benchSettings);
    if (window.Rows(Control::超级列表框_逐笔).size() != kRows) state.SkipWithError("rows missing");
  }
}
BENCHMARK(TickFill)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t Collect(char* data, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

void KeepAliveGets(benchmark::State& state) {
  const std::string url = "http://" + benchSettings.quoteHost + "/list=sh600123";
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    for (int i = 0; i < kRows; ++i) {
      body.clear();
      if (curl_easy_perform(curl) != CURLE_OK || body.empty()) state.SkipWithError("GET failed");
    }
    curl_easy_cleanup(curl);
  }
}
BENCHMARK(KeepAliveGets)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console report, plus each benchmark's real time per iteration for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (!run.error_occurred) times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;  // milliseconds
};

}  // namespace
}  // namespace tenlevel

int main(int argc, char** argv) {
  using namespace tenlevel;
  benchmark::Initialize(&argc, argv);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  SimServerOptions options;
  options.accessKey = kKey;
  options.frozen = true;
  SimServer sim(options);
  int port = sim.Start("127.0.0.1", 0);
  if (port < 0) {
    std::fprintf(stderr, "tick_fill_bench: cannot start the simulated service\n");
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  benchSettings = Settings{"http://" + host + "/", kKey, host, ""};
  const std::string reply = PostToService(benchSettings, ServiceBody({{"zb", "600123"}}, kKey));
  if (reply.empty() || reply.find(',') == std::string::npos) {
    std::fprintf(stderr, "tick_fill_bench: no tick reply from the simulated service\n");
    return 1;
  }
  // Repeat the reply's records until there are kRows of them.
  std::vector<std::string> records;
  for (size_t start = 0; start < reply.size();) {
    size_t end = reply.find(',', start);
    if (end == std::string::npos) end = reply.size();
    if (end > start) records.push_back(reply.substr(start, end - start));
    start = end + 1;
  }
  for (int i = 0; i < kRows; ++i) {
    thousandTicks += (i ? "," : "") + records[i % records.size()];
  }

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  sim.Stop();
  auto fill = reporter.times.find("TickFill");
  auto floor = reporter.times.find("KeepAliveGets");
  if (fill == reporter.times.end() || floor == reporter.times.end() || floor->second <= 0) return 1;
  const double ratio = fill->second / floor->second;
  PrintRow("3 tick fill 1,000 rows, in-memory window", Quantity(fill->second, "ms", 1),
           Quantity(floor->second, "ms", 1), ratio, "<= 1.5x", ratio <= 1.5);
  return 0;
}
