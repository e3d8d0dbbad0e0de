#include "view/window_layout.h"

#include <algorithm>

#include "window/window_model.h"

namespace tenlevel {
namespace {

// How one control follows the extra room: it moves by (dx, dy) and grows by (dw, dh).
struct Give {
  int dx = 0, dy = 0, dw = 0, dh = 0;
};

Give GiveOf(Control id, int w, int h) {
  // The width: a third to the big-order column, the rest to the right-hand column; the book's
  // lines have a fixed length, so its column only grows in height.
  const int left = w / 3, right = w - left;
  // The height: the right-hand column splits it between the tick lists and the queue boxes.
  const int ticks = h / 2, queue = h - ticks, ask = queue / 2, bid = queue - ask;
  using C = Control;
  switch (id) {
    case C::分组框6:
      return {0, 0, left, h};
    case C::超级列表框_大单:
      return {0, 0, left, h};
    case C::分组框2:
      return {left, 0, 0, h};
    case C::透明标签1:
    case C::超级编辑框_十档数据:
      return {0, 0, 0, h};
    case C::列表框_联想:
      return {0, 0, 0, 0};
    case C::选择夹1:
      return {left, 0, right, ticks};
    case C::分组框5:
    case C::分组框7:
    case C::透明标签3:
    case C::透明标签2:
    case C::超级列表框_逐笔:
    case C::超级列表框_逐笔1:
      return {0, 0, right, ticks};
    case C::分组框3:
      return {left, ticks, right, queue};
    case C::外形框1:
    case C::外形框2:
      return {0, id == C::外形框2 ? ask : 0, right, 0};
    case C::超级编辑框_卖一五十:
      return {0, 0, right, ask};
    case C::超级编辑框_买一五十:
      return {0, ask, right, bid};
    case C::分组框4:
      return {0, h, 0, 0};
    case C::分组框8:
      return {0, h, w, 0};
    case C::透明标签5:
    case C::编辑框4:
      return {0, 0, w, 0};
    default:
      return {};  // inside a pane that only moves, or hidden: as the form has it
  }
}

}  // namespace

ControlRect PlacedRect(Control id, int extraWidth, int extraHeight) {
  const ControlSpec& entry = SpecOf(id);
  const Give give = GiveOf(id, std::max(0, extraWidth), std::max(0, extraHeight));
  return ControlRect{entry.left + give.dx, entry.top + give.dy, entry.width + give.dw,
                     entry.height + give.dh};
}

}  // namespace tenlevel
