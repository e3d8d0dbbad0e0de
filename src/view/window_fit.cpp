/*
 * Fits a window frame into a screen's free area, and splits the screen width between the form and
 * its docks, either side by side or as tabs.
 */
#include "view/window_fit.h"

#include <algorithm>
#include <numeric>

namespace tenlevel {
namespace {

// Places an extent of `size` starting at `start` inside [from, from + length).
int MoveInside(int start, int size, int from, int length) {
  return std::clamp(start, from, from + length - size);
}

}  // namespace

ScreenRect FitInside(ScreenRect frame, const ScreenRect& area) {
  // Width and height are shrunk first, so that in MoveInside from + length - size is never below
  // from. For example, area 0..1920 and a frame at 1800 that is 400 wide ends up at 1520.
  frame.width = std::clamp(frame.width, 0, std::max(0, area.width));
  frame.height = std::clamp(frame.height, 0, std::max(0, area.height));
  frame.left = MoveInside(frame.left, frame.width, area.left, area.width);
  frame.top = MoveInside(frame.top, frame.height, area.top, area.height);
  return frame;
}

DockPlan PlanDocks(int baseWidth, int formWidth, const std::vector<int>& preferred, int room,
                   int separator) {
  DockPlan plan;
  if (preferred.empty()) {
    plan.windowWidth = std::min(baseWidth, room);
    return plan;
  }
  const int count = static_cast<int>(preferred.size());
  const int sideBySide =
      std::accumulate(preferred.begin(), preferred.end(), 0) + (count - 1) * separator;
  // With form 1024, separator 4 and docks {300, 300}, sideBySide is 604 and 1632 exceeds room
  // 1500, so the docks become tabs and wanted is 300.
  plan.tabbed = count > 1 && formWidth + separator + sideBySide > room;
  const int wanted =
      plan.tabbed ? *std::max_element(preferred.begin(), preferred.end()) : sideBySide;
  plan.windowWidth = std::max(0, std::min(baseWidth + separator + wanted, room));
  const int besideForm = plan.windowWidth - formWidth - separator;
  // The dock area gets what lies beside the form, but at least half the window, capped at wanted;
  // the form scrolls for the rest.
  plan.dockWidth = std::min(wanted, std::max(besideForm, plan.windowWidth / 2));
  return plan;
}

}  // namespace tenlevel
