// Throughput of the text rules and of the five displays into the in-memory window, on replies of
// 1 KB to 1 MB, beside memchr scanning the same bytes for their delimiter. The tick displays are
// measured without their per-row quote lookups (a fixed change text stands in): the lookups are
// network round trips, which the tick fill benchmark measures on their own. Each display runs once
// untimed before it is measured: on a loaded machine a 1 MB display may be timed only once, and
// that once should not be the process's first touch of its memory.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>

#include "bench_row.h"
#include "queries/big_orders.h"
#include "queries/order_queue.h"
#include "queries/ten_levels.h"
#include "queries/tick_rows.h"
#include "replies/tick_replies.h"
#include "reply_samples.h"
#include "text/text.h"
#include "window/memory_window.h"

namespace tenlevel {
namespace {

constexpr int64_t kSmallest = 1 << 10;
constexpr int64_t kLargest = 1 << 20;
constexpr double kDisplayGoalMBps = 50;

const std::string& Reply(benchmark::State& state, ReplyKind kind) {
  return SampleReply(kind, static_cast<size_t>(state.range(0)));
}

void CountBytes(benchmark::State& state, const std::string& reply) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(reply.size()));
}

// The floor: one memchr pass over the reply, stopping at every delimiter.
void Scan(benchmark::State& state, ReplyKind kind) {
  const std::string& reply = Reply(state, kind);
  const char delimiter = RecordDelimiter(kind);
  for (auto _ : state) {
    size_t hits = 0;
    const char* p = reply.data();
    const char* end = p + reply.size();
    while ((p = static_cast<const char*>(std::memchr(p, delimiter, end - p))) != nullptr) {
      ++hits;
      ++p;
    }
    benchmark::DoNotOptimize(hits);
  }
  CountBytes(state, reply);
}

void SplitTicks(benchmark::State& state) {
  const std::string& reply = Reply(state, ReplyKind::kTicks);
  for (auto _ : state) benchmark::DoNotOptimize(Split(reply, ","));
  CountBytes(state, reply);
}

// Finding a mark at the very end: the search passes every character boundary of the text.
void FindTicks(benchmark::State& state) {
  const std::string text = Reply(state, ReplyKind::kTicks) + "^^end";
  for (auto _ : state) benchmark::DoNotOptimize(Find(text, "^^end"));
  CountBytes(state, text);
}

void ShowTenLevelsBench(benchmark::State& state) {
  const std::string& reply = Reply(state, ReplyKind::kTenLevels);
  MemoryWindow window;
  ShowTenLevels(window, reply);  // warm-up, untimed
  for (auto _ : state) ShowTenLevels(window, reply);
  CountBytes(state, reply);
}

void FillOrderQueueBench(benchmark::State& state) {
  const std::string& reply = Reply(state, ReplyKind::kOrderQueue);
  MemoryWindow window;
  FillOrderQueue(window, reply);  // warm-up, untimed
  for (auto _ : state) FillOrderQueue(window, reply);
  CountBytes(state, reply);
}

void FillBigOrdersBench(benchmark::State& state) {
  const std::string& reply = Reply(state, ReplyKind::kBigOrders);
  MemoryWindow window;
  FillBigOrders(window, reply);  // warm-up, untimed
  for (auto _ : state) FillBigOrders(window, reply);
  CountBytes(state, reply);
}

// A tick fill as FillTicks / FillTickPage make it: the reply read, then one window step per row,
// minus the lookups.
void FillTickList(MemoryWindow& window, const DisplayTicket& ticket, Control list,
                  const TickRecords& records, int shift) {
  const int total = static_cast<int>(records.Size());
  for (int i = 0; i < total; ++i) {
    const auto fields = records.Fields(static_cast<size_t>(i));
    if (fields.size() < 6) continue;
    const TickRow row = BuildTickRow(TickFieldsOf(fields, shift), "+0.5%");
    window.ApplyDisplay(ticket, [&](WindowOps& w) { AddTickRow(w, list, row, i + 1, total); });
  }
}

void FillRealTimeTicks(MemoryWindow& window, const std::string& reply) {
  constexpr Control kList = Control::超级列表框_逐笔;
  const DisplayTicket ticket = window.BeginDisplay(View::kTicks);
  window.ApplyDisplay(ticket, [&](WindowOps& w) { w.ListClear(kList); });
  FillTickList(window, ticket, kList, ReadRealTimeTicks(reply).records, 0);
}

void FillTickPage(MemoryWindow& window, const std::string& reply) {
  constexpr Control kList = Control::超级列表框_逐笔1;
  const DisplayTicket ticket = window.BeginDisplay(View::kTickPage);
  window.ApplyDisplay(ticket, [&](WindowOps& w) { w.ListClear(kList); });
  const PagedTicks page = ReadPagedTicks(reply);
  const std::string pages =
      "总页数：" + std::string(page.pageCount.value_or(std::string_view())) + " 页";
  window.ApplyDisplay(ticket, [&](WindowOps& w) { w.SetControlText(Control::总页数, pages); });
  FillTickList(window, ticket, kList, page.records, 1);
}

void FillTicksBench(benchmark::State& state) {
  const std::string& reply = Reply(state, ReplyKind::kTicks);
  MemoryWindow window;
  FillRealTimeTicks(window, reply);  // warm-up, untimed
  for (auto _ : state) FillRealTimeTicks(window, reply);
  CountBytes(state, reply);
}

void FillTickPageBench(benchmark::State& state) {
  const std::string& reply = Reply(state, ReplyKind::kTickPage);
  MemoryWindow window;
  FillTickPage(window, reply);  // warm-up, untimed
  for (auto _ : state) FillTickPage(window, reply);
  CountBytes(state, reply);
}

#define TEXT_BENCH(fn, ...) \
  BENCHMARK_CAPTURE(fn, __VA_ARGS__)->RangeMultiplier(32)->Range(kSmallest, kLargest)
#define PLAIN_BENCH(fn) BENCHMARK(fn)->RangeMultiplier(32)->Range(kSmallest, kLargest)

TEXT_BENCH(Scan, ticks, ReplyKind::kTicks);
TEXT_BENCH(Scan, ten_levels, ReplyKind::kTenLevels);
TEXT_BENCH(Scan, order_queue, ReplyKind::kOrderQueue);
TEXT_BENCH(Scan, big_orders, ReplyKind::kBigOrders);
TEXT_BENCH(Scan, tick_page, ReplyKind::kTickPage);
PLAIN_BENCH(SplitTicks);
PLAIN_BENCH(FindTicks);
PLAIN_BENCH(ShowTenLevelsBench);
PLAIN_BENCH(FillOrderQueueBench);
PLAIN_BENCH(FillBigOrdersBench);
PLAIN_BENCH(FillTicksBench);
PLAIN_BENCH(FillTickPageBench);

// The console report, plus every run's throughput in MB/s by its name ("SplitTicks/1024").
class ThroughputReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (!run.error_occurred && it != run.counters.end()) {
        mbps[run.benchmark_name()] = it->second.value / 1e6;
      }
    }
  }
  std::map<std::string, double> mbps;
};

// One table row per measured item: its slowest size, beside the floor's figure at that size.
void PrintRows(const ThroughputReporter& reporter) {
  struct Item {
    const char* figure;
    const char* name;
    const char* floor;
    bool display;
  };
  const Item items[] = {
      {"8 Split (tick reply)", "SplitTicks", "Scan/ticks", false},
      {"8 Find (tick reply)", "FindTicks", "Scan/ticks", false},
      {"8 display ten levels", "ShowTenLevelsBench", "Scan/ten_levels", true},
      {"8 display order queue", "FillOrderQueueBench", "Scan/order_queue", true},
      {"8 display big orders", "FillBigOrdersBench", "Scan/big_orders", true},
      {"8 display ticks (no lookups)", "FillTicksBench", "Scan/ticks", true},
      {"8 display tick page (no lookups)", "FillTickPageBench", "Scan/tick_page", true},
  };
  for (const Item& item : items) {
    double worst = 0, floorAtWorst = 0;
    int64_t worstSize = 0;
    for (int64_t size = kSmallest; size <= kLargest; size *= 32) {
      auto ours = reporter.mbps.find(std::string(item.name) + "/" + std::to_string(size));
      auto floor = reporter.mbps.find(std::string(item.floor) + "/" + std::to_string(size));
      if (ours == reporter.mbps.end() || floor == reporter.mbps.end()) continue;
      if (worstSize == 0 || ours->second < worst) {
        worst = ours->second;
        floorAtWorst = floor->second;
        worstSize = size;
      }
    }
    if (worstSize == 0) continue;
    const std::string figure =
        std::string(item.figure) + " @" + std::to_string(worstSize / 1024) + " KB";
    const double ratio = worst > 0 ? floorAtWorst / worst : 0;
    PrintRow(figure, Quantity(worst, "MB/s", 1), Quantity(floorAtWorst, "MB/s", 1), ratio,
             item.display ? ">= 50 MB/s" : "report", !item.display || worst >= kDisplayGoalMBps);
  }
}

}  // namespace
}  // namespace tenlevel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tenlevel::ThroughputReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf(
      "(each row: the slowest of 1 KB, 32 KB and 1 MB replies; the ratio is how many times "
      "faster memchr scans the same bytes)\n");
  tenlevel::PrintRows(reporter);
  return 0;
}
