/*
 * Tests PlacedRect, which places each control of the window model for a given growth of the form.
 * With no growth, or negative growth, every control keeps its spec rectangle. Extra room widens or
 * heightens only the data panes, while buttons, labels and edit boxes keep their size and the
 * top-level panes stay apart.
 */
#include "view/window_layout.h"

#include <gtest/gtest.h>

#include "window/window_model.h"

namespace tenlevel {
namespace {

// Strict intersection: rectangles that only share an edge do not overlap.
bool Overlap(const ControlRect& a, const ControlRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

TEST(WindowLayout, TheFormsOwnSizeIsTheForm) {
  for (const ControlSpec& entry : WindowControls()) {
    EXPECT_EQ(PlacedRect(entry.id, 0, 0),
              (ControlRect{entry.left, entry.top, entry.width, entry.height}))
        << entry.name;
    // Negative growth counts as none.
    EXPECT_EQ(PlacedRect(entry.id, -50, -10), PlacedRect(entry.id, 0, 0)) << entry.name;
  }
}

TEST(WindowLayout, ExtraRoomGoesToTheDataPanes) {
  // Extra width and height beyond the form's own size.
  const int w = 600, h = 300;
  using C = Control;
  struct Case {
    Control id;
    bool wider, taller;
  } cases[] = {
      {C::超级列表框_大单, true, true},
      {C::超级编辑框_十档数据, false, true},
      {C::超级列表框_逐笔, true, true},
      {C::超级列表框_逐笔1, true, true},
      {C::超级编辑框_卖一五十, true, true},
      {C::超级编辑框_买一五十, true, true},
      {C::编辑框4, true, false},
      // Buttons, labels and edit boxes keep their size.
      {C::按钮2, false, false},
      {C::编辑框2, false, false},
      {C::透明标签4, false, false},
      {C::标签_卖一, false, false},
      {C::页码, false, false},
      {C::按钮6, false, false},
  };
  for (const Case& c : cases) {
    const ControlRect form = PlacedRect(c.id, 0, 0), grown = PlacedRect(c.id, w, h);
    EXPECT_EQ(grown.width > form.width, c.wider) << SpecOf(c.id).name;
    EXPECT_EQ(grown.height > form.height, c.taller) << SpecOf(c.id).name;
  }
  // The top-level panes stay apart and inside the grown form; so do the queue's two halves.
  std::vector<ControlRect> top;
  // Only top-level shown controls: each must end inside the grown form and miss every one placed
  // before it.
  for (const ControlSpec& entry : WindowControls()) {
    if (entry.parent || !entry.shown) continue;
    ControlRect rect = PlacedRect(entry.id, w, h);
    EXPECT_LE(rect.left + rect.width, kFormWidth + w) << entry.name;
    EXPECT_LE(rect.top + rect.height, kFormHeight + h) << entry.name;
    for (const ControlRect& other : top) EXPECT_FALSE(Overlap(rect, other)) << entry.name;
    top.push_back(rect);
  }
  // The queue's halves stack in order: ask pane, then 外形框2, then the bid pane, which ends within
  // 分组框3's height.
  const ControlRect ask = PlacedRect(C::超级编辑框_卖一五十, w, h);
  const ControlRect bidFrame = PlacedRect(C::外形框2, w, h);
  const ControlRect bid = PlacedRect(C::超级编辑框_买一五十, w, h);
  EXPECT_LE(ask.top + ask.height, bidFrame.top);
  EXPECT_LE(bidFrame.top + bidFrame.height, bid.top);
  EXPECT_LE(bid.top + bid.height, PlacedRect(C::分组框3, w, h).height);
}

}  // namespace
}  // namespace tenlevel
