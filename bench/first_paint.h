#pragma once
// For the start-up programs: noting a window's first paint, the time since the launcher's stamp
// and the process's resident memory.

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace tenlevel {

// Calls `painted` once, on the first paint of the watched widget.
class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget* widget, std::function<void()> painted) : painted_(std::move(painted)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && painted_) {
      auto painted = std::move(painted_);
      painted_ = nullptr;
      painted();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> painted_;
};

// Milliseconds since TENLEVEL_BENCH_T0 (nanoseconds of the system clock, set by the launcher just
// before it started this process); -1 without it.
inline double MillisSinceLaunch() {
  const char* stamp = std::getenv("TENLEVEL_BENCH_T0");
  if (stamp == nullptr) return -1;
  const long long t0 = std::atoll(stamp);
  const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  return static_cast<double>(now - t0) / 1e6;
}

// The resident set size of this process in KiB (VmRSS), 0 when it cannot be read.
inline long ResidentKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
  }
  std::fclose(status);
  return kib;
}

}  // namespace tenlevel
