#pragma once
// How the program starts its window, shared by main() and the start-up benchmark so that both
// start it the same way.

#include <QApplication>
#include <functional>

#include "settings/settings.h"

namespace tenlevel {

class MainWindow;

// Runs `then` on the window thread soon after `widget` first paints, once. For start-up work that
// the first picture does not need.
void AfterFirstPaint(QWidget* widget, std::function<void()> then);

// Applies the theme and the event-loop hooks, applies the web `settings` and shows a new main
// window on them, which it returns (the caller owns it). Qt's own
// translations, which only the standard dialogs and menus use, are installed after the window's
// first paint. Call once, on the window thread, after `app` exists.
MainWindow* StartMainWindow(QApplication& app, const Settings& settings);

}  // namespace tenlevel
