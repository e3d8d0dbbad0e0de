/*
 * Feeds a RefreshPlan from the window and keeps one single-shot timer set to the plan's next due
 * time. Worker start and end reports, code edits, tab switches, interval changes and top-level
 * window state changes each re-arm the timer. Its timeout triggers the due views. Nothing runs
 * while the top-level window is minimised or this window is hidden.
 */
#include "gui/live_refresh.h"

#include <QEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

#include "gui/qt_window_ops.h"
#include "queries/clicks.h"

namespace tenlevel {

using Clock = RefreshPlan::Clock;

LiveRefresh::LiveRefresh(QWidget* window, QtWindowOps& ops, Settings settings)
    : QObject(window),
      window_(window),
      top_(window->window()),
      ops_(ops),
      settings_(std::move(settings)),
      tabs_(qobject_cast<QTabWidget*>(ops.Widget(Control::选择夹1))) {
  setObjectName(QStringLiteral("liveRefresh"));
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &LiveRefresh::RunDue);
  // Each start or end is recorded in the plan with the current time before the timer is re-armed.
  ops_.Workers().SetObserver(
      [this](Control source, bool running) { WorkerChanged(source, running); });
  connect(qobject_cast<QLineEdit*>(ops.Widget(Control::编辑框2)), &QLineEdit::textChanged, this,
          [this] {
            plan_.CodeChanged();
            Reschedule();
          });
  connect(tabs_, &QTabWidget::currentChanged, this, &LiveRefresh::Reschedule);
  top_->installEventFilter(this);
}

void LiveRefresh::SetInterval(std::chrono::milliseconds interval) {
  plan_.SetInterval(interval);
  Reschedule();
}

void LiveRefresh::WorkerChanged(Control source, bool running) {
  if (running)
    plan_.QueryStarted(source, Clock::now());
  else
    plan_.QueryEnded(source, Clock::now());
  Reschedule();
}

bool LiveRefresh::Paused() const { return top_->isMinimized() || !window_->isVisible(); }

void LiveRefresh::Reschedule() {
  timer_.stop();
  if (Paused()) return;
  int tab = tabs_->currentIndex();
  // Only views shown on the current tab page count, so a view on a hidden page waits.
  auto next = plan_.NextDue([tab](Control b) { return ViewShown(b, tab); });
  if (!next) return;
  // The wait is rounded up so the timer never fires early: a due time 1.2 ms ahead waits 2 ms, and
  // one already past waits 0.
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
  timer_.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}

void LiveRefresh::RunDue() {
  if (Paused()) return;
  int tab = tabs_->currentIndex();
  auto now = Clock::now();
  for (Control button : plan_.Due(now, [tab](Control b) { return ViewShown(b, tab); })) {
    // Counts as an attempt even if no worker starts (the window is closing), so it is not retried
    // at once.
    plan_.Triggered(button, now);
    ops_.Workers().RunAsEventOf(button, [&] { RefreshView(ops_, settings_, button); });
  }
  // Re-arms the timer for whatever the plan now holds as next due.
  Reschedule();
}

bool LiveRefresh::eventFilter(QObject* watched, QEvent* event) {
  if (watched == top_ && (event->type() == QEvent::WindowStateChange ||
                          event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    // Showing or restoring the window re-arms the timer, while hiding or minimising stops it,
    // because Reschedule stops the timer first and then returns while paused.
    Reschedule();
  }
  return false;
}

}  // namespace tenlevel
