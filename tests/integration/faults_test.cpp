// A misbehaving server behind both request paths: every query, the quote lookup and the terminal
// client end within their time limits, keep memory bounded and follow the failure rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "window/memory_window.h"
#include "cli/cli.h"
#include "queries/big_orders.h"
#include "queries/order_queue.h"
#include "queries/ten_levels.h"
#include "queries/tick_page.h"
#include "queries/ticks.h"
#include "quote/public_quote.h"
#include "support/fault_cases.h"
#include "web/com_web_request.h"
#include "web/request_session.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every case ends well within this, whichever limit ends it.
constexpr auto kBound = 15s;

// The highest resident set size since the last ResetPeakMemory, in KiB (0 when unknown).
long PeakMemoryKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What one request over the cap may cost: the fixture server's copies of the body it sends and the
// client's reply buffer, which stops short of the cap. An unbounded reply would climb far beyond
// it (the endless chunked body streams gigabytes a second over loopback).
constexpr long kMemoryAllowanceKib = 96 * 1024;

class Faults : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override { SetWebTimeouts(kFaultTestTimeouts); }
  void TearDown() override { SetWebTimeouts(WebTimeouts{}); }
};

// Runs `body` and checks that it ended within kBound.
template <typename Body>
void WithinBound(Body body) {
  Clock::time_point start = Clock::now();
  body();
  EXPECT_LT(Clock::now() - start, kBound);
}

constexpr Control kTenBox = Control::超级编辑框_十档数据;
constexpr Control kBidBox = Control::超级编辑框_买一五十;
constexpr Control kAskBox = Control::超级编辑框_卖一五十;

// A window whose displays show an earlier reply, so a failure's effect on each can be seen.
void SeedEarlierDisplays(MemoryWindow& window) {
  window.SetControlText(Control::编辑框2, "600123");
  window.SetControlText(Control::编辑框1, "earlier reply");
  window.SetControlText(Control::总页数, "总页数：7 页");
  window.RichAppend(kTenBox, "earlier book", CharFormat{});
  window.RichAppend(kBidBox, "100    ", CharFormat{});
  window.RichAppend(kAskBox, "200    ", CharFormat{});
  for (Control list : {Control::超级列表框_大单, Control::超级列表框_逐笔, Control::超级列表框_逐笔1}) {
    int row = window.ListInsertRow(list);
    window.ListSetCell(list, row, 1, "earlier row");
  }
}

TEST_P(Faults, EveryQueryEndsAndFollowsTheFailureRules) {
  const FaultCase& fault = GetParam();
  FaultyEndpoint endpoint(fault);
  ASSERT_TRUE(endpoint.Ok());
  RefusingPort quotes;  // the tick lists' lookups fail at once
  Settings settings;
  settings.serviceUrl = endpoint.BaseUrl();
  settings.accessKey = "FaultKey";
  settings.quoteHost = "127.0.0.1:" + std::to_string(quotes.Port());

  using Query = QueryReport (*)(WindowOps&, const Settings&);
  const Query queries[] = {QueryTenLevels, QueryOrderQueue, QueryBigOrders, QueryTicks,
                           QueryTickPage};
  std::vector<std::unique_ptr<MemoryWindow>> windows;
  for (size_t i = 0; i < std::size(queries); ++i) {
    windows.push_back(std::make_unique<MemoryWindow>());
    SeedEarlierDisplays(*windows.back());
  }
  const std::string askLabel = windows[1]->Text(Control::标签_卖一);
  const std::string bidLabel = windows[1]->Text(Control::标签_买一);

  ResetPeakMemory();
  const long memoryBefore = PeakMemoryKib();
  WithinBound([&] {
    std::vector<std::jthread> runs;
    for (size_t i = 0; i < std::size(queries); ++i) {
      runs.emplace_back([&, i] { queries[i](*windows[i], settings); });
    }
  });
  const long allowance = kMemoryAllowanceKib * static_cast<long>(std::size(queries));
  if (memoryBefore > 0) {
    EXPECT_LT(PeakMemoryKib() - memoryBefore, allowance);
  }

  const std::string expected = fault.outcome == FaultOutcome::kFails ? "" : fault.shown;
  for (auto& window : windows) EXPECT_EQ(window->Text(Control::编辑框1), expected);

  // Ten levels: the book keeps the earlier reply's content.
  ASSERT_EQ(windows[0]->Runs(kTenBox).size(), 1u);
  EXPECT_EQ(windows[0]->Runs(kTenBox)[0].text, "earlier book");
  // Order queue: both boxes are cleared, the labels keep their captions.
  EXPECT_TRUE(windows[1]->Runs(kBidBox).empty());
  EXPECT_TRUE(windows[1]->Runs(kAskBox).empty());
  EXPECT_EQ(windows[1]->Text(Control::标签_卖一), askLabel);
  EXPECT_EQ(windows[1]->Text(Control::标签_买一), bidLabel);
  // Big orders, ticks, tick page: the list is cleared and stays empty.
  EXPECT_TRUE(windows[2]->Rows(Control::超级列表框_大单).empty());
  EXPECT_TRUE(windows[3]->Rows(Control::超级列表框_逐笔).empty());
  EXPECT_TRUE(windows[4]->Rows(Control::超级列表框_逐笔1).empty());
  EXPECT_EQ(windows[4]->Text(Control::总页数), "总页数：7 页");
}

TEST_P(Faults, QuoteLookupEndsAndChangesNothing) {
  const FaultCase& fault = GetParam();
  FaultyEndpoint endpoint(fault);
  ASSERT_TRUE(endpoint.Ok());
  Settings settings;
  settings.quoteHost = endpoint.HostWithPort();

  std::string code = "600123";
  std::string name = "before", change = "before", prefix;
  QuoteOutputs outputs;
  outputs.field1 = &name;
  outputs.changeText = &change;
  outputs.marketPrefix = &prefix;
  RequestSession session;
  bool found = true;
  ResetPeakMemory();
  const long memoryBefore = PeakMemoryKib();
  WithinBound([&] { found = PublicQuoteLookup(code, outputs, settings, &session); });
  if (memoryBefore > 0) {
    EXPECT_LT(PeakMemoryKib() - memoryBefore, kMemoryAllowanceKib);
  }
  EXPECT_FALSE(found);
  EXPECT_EQ(code, "600123");
  EXPECT_EQ(name, "before");
  EXPECT_EQ(change, "before");
  EXPECT_EQ(prefix, "sh");  // written before the request, as the lookup's contract says
}

TEST_P(Faults, TickFillWithFailingLookupsEndsWithEveryRow) {
  const FaultCase& fault = GetParam();
  FaultyEndpoint quotes(fault);
  ASSERT_TRUE(quotes.Ok());
  FixtureServer service([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = "1|09:31:05.120|10.50|12000|126000|1|2|2,2|09:31:06.000|10.49|500|5245|1|1|1";
    return reply;
  });
  Settings settings;
  settings.serviceUrl = service.BaseUrl();
  settings.quoteHost = quotes.HostWithPort();
  MemoryWindow window;
  window.SetControlText(Control::编辑框2, "600123");
  WithinBound([&] { QueryTicks(window, settings); });
  auto rows = window.Rows(Control::超级列表框_逐笔);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "");  // no change text: every lookup failed
  EXPECT_EQ(rows[1][2], "10.49");
}

TEST_P(Faults, TerminalClientSaysWhatHappenedInOneLine) {
  const FaultCase& fault = GetParam();
  FaultyEndpoint endpoint(fault);
  ASSERT_TRUE(endpoint.Ok());
  Settings settings;
  settings.serviceUrl = endpoint.BaseUrl();
  settings.accessKey = "FaultKey";
  for (const char* json : {"", "--json"}) {
    std::vector<std::string> args = {"ten", "600123"};
    if (*json) args.insert(args.begin(), json);
    std::ostringstream out, err;
    int exitCode = -1;
    WithinBound([&] { exitCode = RunCli(args, settings, CliOptions{}, out, err); });
    // No fault gives a book, so every one is a failure: one line naming the URL and what
    // happened (the failure class, or the status and the text that came).
    const std::string prefix = "tenlevel-cli: ten: " + endpoint.BaseUrl() + ": ";
    const std::string line = err.str();
    EXPECT_EQ(exitCode, 1) << json;
    EXPECT_TRUE(line.starts_with(prefix)) << line;
    EXPECT_GT(line.size(), prefix.size() + 1) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(out.str().find("FaultKey"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Faults, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tenlevel
