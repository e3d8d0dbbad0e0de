#pragma once
// Shared pieces of the window tests: the QApplication, finding controls by their form names, and
// waiting on the event loop.

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>

namespace tenlevel {

// Finds the control widget of a window by its form name (UTF-8).
template <typename T>
T* FindControl(QWidget* window, const char* utf8Name) {
  return window->findChild<T*>(QString::fromUtf8(utf8Name));
}

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Saves a picture of `window` to $TENLEVEL_SCREENSHOT_DIR/<name>.png when that variable is set.
void SaveScreenshot(QWidget* window, const char* name);

}  // namespace tenlevel
