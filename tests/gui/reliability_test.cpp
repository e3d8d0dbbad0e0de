// The window under faults: its event loop never waits on the network.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <string>

#include "app/workers.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "support/fault_cases.h"

namespace tenlevel {
namespace {

// Measures the largest gap between the ticks of a 10 ms timer: how long the event loop went
// without dispatching.
class LatencyProbe {
 public:
  LatencyProbe() {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      largestGap_ = std::max(largestGap_, clock_.restart());
    });
    timer_.start(10);
  }
  qint64 LargestGapMs() const { return largestGap_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 largestGap_ = 0;
};

class EventLoopUnderFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override { SetWebTimeouts(kFaultTestTimeouts); }
  void TearDown() override { SetWebTimeouts(WebTimeouts{}); }
};

TEST_P(EventLoopUnderFaults, StaysResponsiveWhileEveryQueryMeetsTheFault) {
  FaultyEndpoint endpoint(GetParam());
  ASSERT_TRUE(endpoint.Ok());
  MainWindow window(Settings{endpoint.BaseUrl(), "k", endpoint.HostWithPort(), ""});
  window.show();
  LatencyProbe probe;
  for (const char* button : {"按钮2", "按钮1", "按钮4", "按钮3", "按钮6"}) {
    FindControl<QPushButton>(&window, button)->click();
  }
  ASSERT_TRUE(WaitUntil([] { return ProgramWorkers().Live() == 0; }, 20000));
  // A network wait on the window thread would show as a gap of a whole time-out (1 to 3 s here);
  // the bound leaves room for a loaded machine.
  RecordProperty("largest_gap_ms", static_cast<int>(probe.LargestGapMs()));
  EXPECT_LT(probe.LargestGapMs(), 500);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventLoopUnderFaults, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tenlevel
