#pragma once
// How the window fits its screen: a window larger than the screen's free area is made smaller
// and moved inside it, and the docks beside the form take the room the screen leaves, side by
// side where they fit, stacked as tabs where they do not. Pure; thread-safe.

#include <vector>

namespace tenlevel {

// A rectangle in screen pixels (a window's frame, a screen's free area).
struct ScreenRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// `frame` made no larger than `area` and then moved (as little as it takes) so that it lies
// wholly inside `area`. A frame that fits already comes back unchanged.
ScreenRect FitInside(ScreenRect frame, const ScreenRect& area);

// What the window does for the docks shown beside the form.
struct DockPlan {
  bool tabbed = false;  // the docks share one place as tabs (side by side when false)
  int windowWidth = 0;  // the window's new width
  int dockWidth = 0;    // the width of the dock area: each dock's, or all of them together
};

// Plans the room for docks whose preferred widths are `preferred` (at least one) beside a window
// `baseWidth` wide without them, on a screen `room` wide (the window's frame taken off).
// `separator` is the gap the window puts between two docks, and between the docks and the form.
// The docks stand side by side when the form of `formWidth` and all of them fit the room, else as
// tabs. The window grows by the docks' width as far as the room allows. The dock area keeps its
// preferred width while it leaves the form at least half the window; the form scrolls for the
// rest.
DockPlan PlanDocks(int baseWidth, int formWidth, const std::vector<int>& preferred, int room,
                   int separator);

}  // namespace tenlevel
