#pragma once
// When the live refresh re-runs a view. A view is named by the button that starts its query. The
// rules: only views the user has opened (a query of theirs has started) are refreshed; a view's
// next refresh falls due one interval after its previous query ended, and never while a query of
// the view still runs; a view shown on a hidden tab page waits; after a change of the code every
// view waits until a query starts again (pressing Enter re-runs every opened view for the new
// code). Pure logic: the caller supplies the time and does the running.

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "window/window_ops.h"

namespace tenlevel {

// The buttons whose queries the live refresh can re-run: 按钮2, 按钮1, 按钮3, 按钮4, 按钮6.
bool IsRefreshable(Control button);

// Whether the view of `button` can be seen while page `selectedTab` of 选择夹1 is shown: the
// real-time ticks (按钮3) only on page 0, the tick page (按钮6) only on page 1, the others always.
bool ViewShown(Control button, int selectedTab);

// The refresh intervals offered, in seconds; 0 is off.
inline constexpr std::array<int, 4> kRefreshSeconds = {0, 1, 3, 5};

// Not thread-safe: one owner (the window thread) uses it.
class RefreshPlan {
 public:
  using Clock = std::chrono::steady_clock;

  // Zero (the default) turns the refresh off.
  void SetInterval(std::chrono::milliseconds interval) { interval_ = interval; }
  std::chrono::milliseconds Interval() const { return interval_; }

  // A query of `button` began: the view counts as opened. Other buttons are ignored.
  void QueryStarted(Control button, Clock::time_point now);
  // A query of `button` ended; its next refresh counts from `now`.
  void QueryEnded(Control button, Clock::time_point now);
  // A refresh of `button` is being started; its next one counts from `now` even if no query
  // starts.
  void Triggered(Control button, Clock::time_point now);
  // The code changed: no view falls due until a query of any view starts again.
  void CodeChanged();
  // The views opened so far, in button order (按钮2, 按钮1, 按钮3, 按钮4, 按钮6).
  std::vector<Control> Opened() const;

  // The views due at `now`: opened, no query running, shown, and an interval passed since their
  // last query ended. None while the refresh is off.
  std::vector<Control> Due(Clock::time_point now, const std::function<bool(Control)>& shown) const;
  // The earliest time a shown view falls due (possibly already past), or nullopt when none will
  // without another event (refresh off, nothing opened, every opened view running or hidden).
  std::optional<Clock::time_point> NextDue(const std::function<bool(Control)>& shown) const;

  // True while a query of `button` runs.
  bool Running(Control button) const;

 private:
  struct ViewState {
    bool opened = false;
    int running = 0;
    Clock::time_point lastEnd{};
  };
  static int Slot(Control button);
  std::optional<Clock::time_point> DueAt(int slot, const std::function<bool(Control)>& shown) const;

  std::chrono::milliseconds interval_{0};
  bool held_ = false;
  std::array<ViewState, 5> views_{};
};

}  // namespace tenlevel
