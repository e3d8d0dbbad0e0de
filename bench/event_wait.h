#pragma once
// Waiting on the window thread's event loop in the window benchmarks: until a condition holds, or
// until a widget has painted.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tenlevel {

// Runs the event loop until `done` holds; false after 20 s. Sleeps while no event comes, as the
// program's own loop does (a busy loop would take a core from the worker and the service); a
// 10 ms tick makes sure `done` is looked at again.
inline bool Await(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  QTimer tick;
  tick.start(10);
  while (!done()) {
    if (timer.elapsed() > 20000) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Runs `work` on a new thread while the window thread's event loop runs (Await), as the program
// runs a worker, and returns the milliseconds from its start until it returned. The worker wakes
// the loop when it is through, as a worker handing its result to the window does.
inline double MillisOnWorkerAwaited(const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> done{false};
  Clock::time_point end;
  const Clock::time_point start = Clock::now();
  std::thread worker([&] {
    work();
    end = Clock::now();
    done = true;
    QMetaObject::invokeMethod(qApp, [] {});  // wakes the waiting loop
  });
  Await([&] { return done.load(); });
  worker.join();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Notes the first paint of a widget after Arm.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
  // Forgets an earlier paint; the next Arm starts watching.
  void Reset() { armed_ = false, painted_ = false; }
  void Arm() { armed_ = true; }
  bool Painted() const { return painted_; }
  std::chrono::steady_clock::time_point PaintedAt() const { return paintedAt_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (armed_ && event->type() == QEvent::Paint) {
      paintedAt_ = std::chrono::steady_clock::now();
      painted_ = true;
      armed_ = false;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool armed_ = false;
  bool painted_ = false;
  std::chrono::steady_clock::time_point paintedAt_;
};

}  // namespace tenlevel
