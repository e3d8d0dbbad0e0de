#pragma once
// Tells the window when the workers that a button's click starts begin and end, so that features
// such as the live refresh can wait for a view's query to finish. The query code is unaware of it:
// the click is run inside RunAsEventOf, and StartWorker passes each routine through Wrap.

#include <QObject>
#include <functional>
#include <memory>

#include "window/window_ops.h"

namespace tenlevel {

class WorkerTap {
 public:
  // Called with the event's control and true when a worker starts, false when it has ended.
  // Always runs on the GUI thread.
  using Observer = std::function<void(Control source, bool running)>;

  // `receiver` lives on the GUI thread; end reports are posted to it.
  explicit WorkerTap(QObject* receiver);

  // Runs `handler` (an event handler of `source`) on the GUI thread; workers it starts are reported
  // under `source`. Nests. GUI thread only.
  void RunAsEventOf(Control source, const std::function<void()>& handler);

  // Sets the observer (an empty function: none). GUI thread only.
  void SetObserver(Observer observer);

  // The routine to start for `routine`: when called on the GUI thread inside RunAsEventOf with an
  // observer set, the observer is told now (true) and after the routine has returned (false);
  // otherwise `routine` itself. Thread-safe.
  std::function<void()> Wrap(std::function<void()> routine);

  // Ends all reporting; ends still to come are dropped. Call before the receiver is destroyed.
  // GUI thread only.
  void Close();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tenlevel
