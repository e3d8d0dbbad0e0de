#pragma once
// Creates the Qt widget for one control of the window model.

#include <QWidget>

#include "window/window_model.h"
#include "gui/list_model.h"

namespace tenlevel {

// QString of GBK text.
QString FromGbk(const std::string& gbk);

// A rich-text box whose blocks are laid out with this fixed line height in pixels (an int
// property) after every display.
inline constexpr char kLineHeightProperty[] = "tenlevelLineHeight";

// Creates the widget for `entry` under `parent` at its place, with its text, font and columns.
// For a list view, `model` receives the new model (owned by the widget).
QWidget* CreateControl(const ControlSpec& entry, QWidget* parent, ListModel** model);

}  // namespace tenlevel
