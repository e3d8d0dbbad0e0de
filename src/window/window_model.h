#pragma once
// The window model: every control of the main window with its kind, parent, geometry, visibility,
// initial text, font and list columns. Front ends build their window from it; texts are GBK.

#include <optional>
#include <string>
#include <vector>

#include "window/window_ops.h"

namespace tenlevel {

enum class ControlKind {
  kEditBox,
  kRichTextBox,
  kListView,
  kLabel,
  kTransparentLabel,
  kGroupBox,
  kShapeBox,
  kTabControl,
  kButton,
  kListBox,
};

// A font; an empty face means the toolkit's default. Exactly one of the sizes is set, or neither.
struct FontSpec {
  std::string face;
  int pixelSize = 0;
  int pointSize = 0;
  bool bold = false;
};

struct ColumnSpec {
  std::string title;
  int width = 0;
  bool centred = true;
};

struct ControlSpec {
  Control id = Control::kCount;
  std::string name;  // the form's name, GBK
  ControlKind kind = ControlKind::kLabel;
  std::optional<Control> parent;  // none: the window itself
  int tabPage = -1;               // page of the parent tab control, or -1
  int left = 0, top = 0, width = 0, height = 0;
  bool shown = true;
  std::string text;  // initial text or caption
  FontSpec font;     // the control's font (a group box: its caption font)
  std::vector<ColumnSpec> columns;   // list views
  std::vector<std::string> pages;    // tab controls
  bool multiLine = false, readOnly = false, wordWrap = false, verticalScrollBar = false;
  Colour textColour = kAutoColour;   // kAutoColour: the toolkit's
  Colour background = kAutoColour;
};

struct WindowSpec {
  std::string title;
  int left = 0, top = 0, width = 0, height = 0;  // outer frame
};

// The main window. Thread-safe (immutable after first use).
const WindowSpec& MainWindowSpec();
// Every control, parents before children, in form order.
const std::vector<ControlSpec>& WindowControls();
// The entry of one control.
const ControlSpec& SpecOf(Control id);
// The control with that GBK name, if any.
std::optional<Control> ControlByName(const std::string& gbkName);

// The 62 built-in batch codes, joined by CRLF without a final CRLF.
const std::string& BuiltInBatchCodes();

}  // namespace tenlevel
