// The window under faults: its event loop never waits on the network.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <string>

#include "runtime/workers.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "support/fault_cases.h"

namespace tenlevel {
namespace {

// Counts the ticks of a 10 ms timer that come while workers still run: the event loop goes on
// dispatching while the queries wait on the network. (How long it may go without dispatching is a
// figure of bench/responsiveness_bench, not a test.)
class LoopProbe {
 public:
  LoopProbe() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (ProgramWorkers().Live() > 0) ++ticksWhileBusy_;
    });
    timer_.start(10);
  }
  int TicksWhileBusy() const { return ticksWhileBusy_; }

 private:
  QTimer timer_;
  int ticksWhileBusy_ = 0;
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
  LoopProbe probe;
  for (const char* button : {"按钮2", "按钮1", "按钮4", "按钮3", "按钮6"}) {
    FindControl<QPushButton>(&window, button)->click();
  }
  ASSERT_TRUE(WaitUntil([] { return ProgramWorkers().Live() == 0; }, 20000));
  // These faults hold every query open until a stage time-out (a second or more): the timer fires
  // meanwhile unless the window thread waits on the network until the queries have ended.
  const std::string name = GetParam().name;
  if (name == "AcceptThenSilence" || name == "HeadersThenStall" || name == "DripOneBytePerSecond") {
    EXPECT_GT(probe.TicksWhileBusy(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EventLoopUnderFaults, ::testing::ValuesIn(FaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tenlevel
