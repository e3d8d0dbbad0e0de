/*
 * Reports the start and end of each worker that a control's event starts. On the GUI thread, Wrap
 * tells the observer of the start at once and wraps the routine so its end is posted to the
 * receiver's thread. The wrapped routines share State, so State outlives the tap while workers
 * run. Close sets a flag that stops end reports from being posted or delivered.
 */
#include "gui/worker_tap.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <mutex>
#include <optional>

namespace tenlevel {

struct WorkerTap::State {
  std::mutex mutex;  // guards `closed` and the use of `receiver` off the GUI thread
  bool closed = false;
  QPointer<QObject> receiver;
  Observer observer;              // GUI thread only
  std::optional<Control> source;  // GUI thread only
};

WorkerTap::WorkerTap(QObject* receiver) : state_(std::make_shared<State>()) {
  state_->receiver = receiver;
}

void WorkerTap::RunAsEventOf(Control source, const std::function<void()>& handler) {
  // Restoring the outer source lets nested events report under their own control.
  std::optional<Control> previous = state_->source;
  state_->source = source;
  handler();
  state_->source = previous;
}

void WorkerTap::SetObserver(Observer observer) { state_->observer = std::move(observer); }

std::function<void()> WorkerTap::Wrap(std::function<void()> routine) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) return routine;
  if (!state_->source || !state_->observer || state_->closed) return routine;
  Control source = *state_->source;
  state_->observer(source, true);
  return [state = state_, source, routine = std::move(routine)] {
    routine();
    // The lock keeps Close from taking effect between the check and the post.
    std::lock_guard lock(state->mutex);
    if (state->closed || state->receiver.isNull()) return;
    QMetaObject::invokeMethod(
        state->receiver.data(),
        [state, source] {
          if (!state->closed && state->observer) state->observer(source, false);
        },
        Qt::QueuedConnection);
  };
}

void WorkerTap::Close() {
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
}

}  // namespace tenlevel
