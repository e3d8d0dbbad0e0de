#include "view/refresh_plan.h"

#include <gtest/gtest.h>

namespace tenlevel {
namespace {

using namespace std::chrono_literals;
using Clock = RefreshPlan::Clock;

const auto kAll = [](Control) { return true; };

TEST(RefreshPlan, RefreshesOnlyOpenedIdleViewsAnIntervalAfterTheirEnd) {
  const Clock::time_point t0{};
  RefreshPlan plan;
  EXPECT_TRUE(plan.Due(t0 + 1h, kAll).empty());  // nothing opened
  plan.QueryStarted(Control::按钮2, t0);
  plan.QueryEnded(Control::按钮2, t0 + 100ms);
  EXPECT_FALSE(plan.NextDue(kAll));  // off by default
  EXPECT_TRUE(plan.Due(t0 + 1h, kAll).empty());

  plan.SetInterval(1s);
  EXPECT_EQ(plan.NextDue(kAll), t0 + 1100ms);
  EXPECT_TRUE(plan.Due(t0 + 1099ms, kAll).empty());
  EXPECT_EQ(plan.Due(t0 + 1100ms, kAll), std::vector<Control>{Control::按钮2});

  // While a query of the view runs, however long, the view is never due.
  plan.QueryStarted(Control::按钮2, t0 + 1100ms);
  EXPECT_TRUE(plan.Running(Control::按钮2));
  EXPECT_FALSE(plan.NextDue(kAll));
  EXPECT_TRUE(plan.Due(t0 + 1h, kAll).empty());
  plan.QueryStarted(Control::按钮2, t0 + 1200ms);  // a press on top of a refresh
  plan.QueryEnded(Control::按钮2, t0 + 5s);
  EXPECT_TRUE(plan.Due(t0 + 1h, kAll).empty());
  plan.QueryEnded(Control::按钮2, t0 + 6s);
  EXPECT_EQ(plan.NextDue(kAll), t0 + 7s);
  plan.QueryEnded(Control::按钮2, t0 + 8s);  // an unmatched end changes nothing
  EXPECT_EQ(plan.NextDue(kAll), t0 + 7s);

  // A refresh whose click starts no query waits a whole interval before the next attempt.
  plan.Triggered(Control::按钮2, t0 + 7s);
  EXPECT_EQ(plan.NextDue(kAll), t0 + 8s);

  plan.SetInterval(0ms);
  EXPECT_FALSE(plan.NextDue(kAll));
  EXPECT_TRUE(plan.Due(t0 + 1h, kAll).empty());
}

TEST(RefreshPlan, CodeChangeHoldsEveryViewUntilTheNextPress) {
  const Clock::time_point t0{};
  RefreshPlan plan;
  plan.SetInterval(3s);
  for (Control b : {Control::按钮2, Control::按钮1, Control::按钮4}) {
    plan.QueryStarted(b, t0);
    plan.QueryEnded(b, t0);
  }
  plan.QueryStarted(Control::按钮5, t0);  // the batch test is not a view: ignored
  EXPECT_EQ(plan.Due(t0 + 3s, kAll).size(), 3u);
  plan.QueryStarted(Control::按钮1, t0 + 1s);  // still running when the code changes
  plan.CodeChanged();
  plan.QueryEnded(Control::按钮1, t0 + 2s);
  EXPECT_FALSE(plan.NextDue(kAll));
  EXPECT_TRUE(plan.Due(t0 + 1h, kAll).empty());
  // The opened views stay opened: a press re-runs them for the new code and their refresh goes on.
  EXPECT_EQ(plan.Opened(), (std::vector<Control>{Control::按钮2, Control::按钮1, Control::按钮4}));
  plan.QueryStarted(Control::按钮4, t0 + 10s);
  plan.QueryEnded(Control::按钮4, t0 + 11s);
  EXPECT_EQ(plan.Due(t0 + 1h, kAll),
            (std::vector<Control>{Control::按钮2, Control::按钮1, Control::按钮4}));
  EXPECT_EQ(plan.NextDue(kAll), t0 + 3s);  // 按钮2 fell due while the refresh was held
}

TEST(RefreshPlan, ViewsOnTheHiddenTabPageWait) {
  struct Case {
    Control button;
    int tab;
    bool shown;
  } cases[] = {{Control::按钮3, 0, true}, {Control::按钮3, 1, false}, {Control::按钮6, 0, false},
               {Control::按钮6, 1, true}, {Control::按钮2, 1, true},  {Control::按钮4, 0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ViewShown(c.button, c.tab), c.shown) << static_cast<int>(c.button) << " " << c.tab;
  }
  const Clock::time_point t0{};
  RefreshPlan plan;
  plan.SetInterval(1s);
  for (Control b : {Control::按钮3, Control::按钮6}) {
    plan.QueryStarted(b, t0);
    plan.QueryEnded(b, t0 + (b == Control::按钮3 ? 0s : 5s));
  }
  auto onPage = [](int tab) { return [tab](Control b) { return ViewShown(b, tab); }; };
  EXPECT_EQ(plan.Due(t0 + 1h, onPage(0)), std::vector<Control>{Control::按钮3});
  EXPECT_EQ(plan.Due(t0 + 1h, onPage(1)), std::vector<Control>{Control::按钮6});
  EXPECT_EQ(plan.NextDue(onPage(1)), t0 + 6s);
}

}  // namespace
}  // namespace tenlevel
