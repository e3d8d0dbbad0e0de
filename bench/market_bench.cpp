// The simulated market's stocks made on demand: the time to make one (its name, its book and the
// trades of its morning up to 10:00), and the heap that kMaxOnDemandStocks of them hold at 10:00
// and at the end of their day (about 8,000 ticks each), with glibc's count of bytes in use.

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_row.h"
#include "sim/market.h"

namespace tenlevel {
namespace {

using Clock = std::chrono::steady_clock;

size_t HeapInUse() { return mallinfo2().uordblks; }

// The i-th of the codes the benchmark asks for: Shanghai's 605xxx and Shenzhen's 001xxx and 003xxx
// ranges hold no built-in stock, so every code asked for is made on demand.
std::string CodeNumber(int i) {
  char code[8];
  std::snprintf(code, sizeof code, "%06d",
                (i % 3 == 0   ? 605000
                 : i % 3 == 1 ? 1000
                              : 3000) +
                    i / 3);
  return code;
}

void Visit(Market& market, int i) {
  if (!market.Visit(CodeNumber(i), [](const StockState&) {})) {
    std::fprintf(stderr, "market_bench: %s is not visited\n", CodeNumber(i).c_str());
  }
}

}  // namespace
}  // namespace tenlevel

int main() {
  using namespace tenlevel;
  constexpr int kStocks = static_cast<int>(kMaxOnDemandStocks);
  std::atomic<int64_t> elapsed{0};
  const size_t before = HeapInUse();
  Market market(7, [&elapsed] { return elapsed.load(); });
  const size_t universe = HeapInUse();
  std::vector<double> micros;
  micros.reserve(kStocks);
  for (int i = 0; i < kStocks; ++i) {
    const auto start = Clock::now();
    Visit(market, i);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  const size_t morning = HeapInUse();
  elapsed = kSessionMs - kHistoryMs - 1;  // the last millisecond of the day
  for (int i = 0; i < kStocks; ++i) Visit(market, i);
  const size_t evening = HeapInUse();
  const double mib = 1024.0 * 1024.0;
  PrintRow("13 making one on-demand stock (median)", Quantity(Median(micros), "us"), "-", 0,
           "report", true);
  PrintRow("13 heap of the 100 built-in stocks at 10:00",
           Quantity(static_cast<double>(universe - before) / mib, "MiB", 1), "-", 0, "report",
           true);
  PrintRow("13 heap of 2000 on-demand stocks at 10:00",
           Quantity(static_cast<double>(morning - universe) / mib, "MiB", 1), "-", 0, "report",
           true);
  PrintRow("13 heap of 2000 on-demand stocks at 15:00",
           Quantity(static_cast<double>(evening - universe) / mib, "MiB", 1), "-", 0, "report",
           true);
  return market.OnDemandCount() == kMaxOnDemandStocks ? 0 : 1;
}
