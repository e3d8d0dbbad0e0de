#pragma once
// The live refresh: re-runs the views the user has opened, one interval after each view's previous
// query ended (never while it still runs: that tick is skipped), through RefreshView, so a tick
// list keeps its rows until the new ones are all there. It pauses while the window is minimised, a
// view on the hidden tab page waits, and a change of the code stops it until the next press. The
// rules live in RefreshPlan; this object feeds it the window's events.

#include <QObject>
#include <QTimer>
#include <chrono>

#include "settings/settings.h"
#include "view/refresh_plan.h"

class QTabWidget;

namespace tenlevel {

class QtWindowOps;

class LiveRefresh : public QObject {
 public:
  // Watches the query workers of `ops` and the code box, tab control and state of `window`; the
  // refreshes it starts query the service of `settings` (copied). Parented to `window`; off until
  // SetInterval. GUI thread.
  // The window closes `ops` (which ends the worker reports) before this object is destroyed.
  LiveRefresh(QWidget* window, QtWindowOps& ops, Settings settings);

  // Zero turns the refresh off. GUI thread.
  void SetInterval(std::chrono::milliseconds interval);
  const RefreshPlan& Plan() const { return plan_; }
  // True while a refresh is waiting for its time.
  bool Scheduled() const { return timer_.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WorkerChanged(Control source, bool running);
  void Reschedule();
  void RunDue();
  bool Paused() const;

  QWidget* window_;
  QWidget* top_;  // the top-level window around it, whose state pauses the refresh
  QtWindowOps& ops_;
  Settings settings_;
  QTabWidget* tabs_;
  RefreshPlan plan_;
  QTimer timer_;
};

}  // namespace tenlevel
