#pragma once
// Where each control goes when the window is larger than the form. At the form's own size every
// control stands exactly where the form puts it. Extra width and height go to the data panes: the
// big-order list and the right-hand column (tick lists and order queue) share the width, the book
// and the big-order list take the whole extra height, the tick lists and the queue boxes share it;
// buttons, labels and edit boxes keep their size and move with their pane. Pure; thread-safe.

#include "window/window_ops.h"

namespace tenlevel {

// The client area the form's controls need (the window may add strips of its own around it).
inline constexpr int kFormWidth = 1024;
inline constexpr int kFormHeight = 620;

struct ControlRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const ControlRect&) const = default;
};

// The rectangle of `id` (in its parent's coordinates, as the form's) when the form's area is
// `extraWidth` wider and `extraHeight` taller than kFormWidth x kFormHeight. Negative extras count
// as 0: the form never shrinks below its own size.
ControlRect PlacedRect(Control id, int extraWidth, int extraHeight);

}  // namespace tenlevel
