/*
 * Tests two placement helpers. FitInside moves a window frame into a screen area and shrinks it
 * only along a side where it is larger than the area. PlanDocks picks a window width, a dock width
 * and whether docks share one pane as tabs, so the form and its docks fit the screen's room.
 */
#include "view/window_fit.h"

#include <gtest/gtest.h>

namespace tenlevel {
namespace {

TEST(WindowFit, AFrameComesInsideTheArea) {
  const ScreenRect area{0, 0, 1366, 768};
  struct Case {
    const char* what;
    ScreenRect frame, fitted;
  } cases[] = {
      {"fits already", {50, 50, 1028, 669}, {50, 50, 1028, 669}},
      {"past the right edge", {600, 50, 1028, 669}, {338, 50, 1028, 669}},
      {"above and left of the area", {-40, -10, 800, 600}, {0, 0, 800, 600}},
      {"wider and taller than the area", {50, 50, 32767, 20000}, {0, 0, 1366, 768}},
      {"far away", {9000, 9000, 400, 300}, {966, 468, 400, 300}},
      {"empty", {10, 10, 0, 0}, {10, 10, 0, 0}},
  };
  // E.g. "past the right edge": 600 + 1028 passes 1366, so left becomes 1366 - 1028 = 338; "far
  // away" gives 1366 - 400 = 966 and 768 - 300 = 468; an empty frame is left alone.
  for (const Case& c : cases) EXPECT_EQ(FitInside(c.frame, area), c.fitted) << c.what;
  // The area need not start at the origin: the frame moves to the area's corner and shrinks to its
  // 800 by 500.
  EXPECT_EQ(FitInside({50, 50, 900, 700}, {1366, 0, 800, 500}), (ScreenRect{1366, 0, 800, 500}))
      << "a second screen's area";
}

TEST(WindowFit, DocksTakeTheRoomTheScreenLeaves) {
  // kForm is the form's own width, kGap the space before each dock.
  constexpr int kForm = 1024, kGap = 6;
  struct Case {
    const char* what;
    int base;
    std::vector<int> preferred;
    int room;
    DockPlan plan;
  } cases[] = {
      {"one dock on a wide screen", kForm, {600}, 2560, {false, kForm + kGap + 600, 600}},
      {"two side by side on a wide screen",
       kForm,
       {600, 480},
       2560,
       {false, kForm + 2 * kGap + 1080, 1086}},
      {"two as tabs where side by side would squeeze the form",
       kForm,
       {600, 480},
       1600,
       {true, 1600, 600}},
      {"one dock on a laptop: the window stops at the screen, the form scrolls",
       kForm,
       {608},
       1366,
       {false, 1366, 608}},
      {"a small screen keeps half the window for the form", 800, {608}, 800, {false, 800, 400}},
      {"a window made wider before keeps its width for the form",
       1200,
       {400},
       2000,
       {false, 1200 + kGap + 400, 400}},
  };
  for (const Case& c : cases) {
    const DockPlan plan = PlanDocks(c.base, kForm, c.preferred, c.room, kGap);
    EXPECT_EQ(plan.tabbed, c.plan.tabbed) << c.what;
    EXPECT_EQ(plan.windowWidth, c.plan.windowWidth) << c.what;
    EXPECT_EQ(plan.dockWidth, c.plan.dockWidth) << c.what;
    // Whatever the plan, the window never passes the room it was given.
    EXPECT_LE(plan.windowWidth, c.room) << c.what;
  }
}

}  // namespace
}  // namespace tenlevel
