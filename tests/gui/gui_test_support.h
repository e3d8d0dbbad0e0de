#pragma once
// Shared pieces of the window tests: the QApplication, finding controls by their form names, and
// waiting on the event loop.

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <functional>

#include "runtime/workers.h"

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

// Waits, pumping the window's events (workers need them to finish), until no worker runs.
inline bool WorkersDone() {
  return WaitUntil([] { return ProgramWorkers().Live() == 0; });
}

// A QString of UTF-8 text (the window tests' sources are UTF-8).
inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Saves a picture of `window` to $TENLEVEL_SCREENSHOT_DIR/<name>.png when that variable is set.
void SaveScreenshot(QWidget* window, const char* name);

}  // namespace tenlevel
