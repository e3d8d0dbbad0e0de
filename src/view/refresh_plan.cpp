/*
 * Tracks per-view state for the live refresh in five slots, one per refreshable button in kButtons
 * order. QueryStarted, QueryEnded and Triggered update a slot's opened flag, running count and
 * lastEnd; CodeChanged sets held_, which the next QueryStarted clears. DueAt combines these with
 * the interval and the caller's shown test into one due time, which Due compares with now and
 * NextDue reduces to the earliest.
 */
#include "view/refresh_plan.h"

namespace tenlevel {
namespace {

// This order fixes each view's index in views_ and the order Opened returns.
constexpr std::array<Control, 5> kButtons = {Control::按钮2, Control::按钮1, Control::按钮3,
                                             Control::按钮4, Control::按钮6};

}  // namespace

bool IsRefreshable(Control button) {
  for (Control b : kButtons) {
    if (b == button) return true;
  }
  return false;
}

bool ViewShown(Control button, int selectedTab) {
  if (button == Control::按钮3) return selectedTab == 0;
  if (button == Control::按钮6) return selectedTab == 1;
  return true;
}

int RefreshPlan::Slot(Control button) {
  for (size_t i = 0; i < kButtons.size(); ++i) {
    if (kButtons[i] == button) return static_cast<int>(i);
  }
  return -1;
}

void RefreshPlan::QueryStarted(Control button, Clock::time_point now) {
  int slot = Slot(button);
  if (slot < 0) return;
  views_[slot].opened = true;
  // running is a count, so overlapping queries of one view each need their own QueryEnded.
  views_[slot].running += 1;
  // A start of any view lifts the hold for every view.
  held_ = false;
  views_[slot].lastEnd = now;
}

void RefreshPlan::QueryEnded(Control button, Clock::time_point now) {
  int slot = Slot(button);
  // An end without a matching start is ignored, so running never drops below 0.
  if (slot < 0 || views_[slot].running == 0) return;
  views_[slot].running -= 1;
  views_[slot].lastEnd = now;
}

void RefreshPlan::Triggered(Control button, Clock::time_point now) {
  int slot = Slot(button);
  // Moving lastEnd keeps a refresh that starts no query from falling due again at once.
  if (slot >= 0) views_[slot].lastEnd = now;
}

void RefreshPlan::CodeChanged() { held_ = true; }

std::vector<Control> RefreshPlan::Opened() const {
  std::vector<Control> opened;
  for (size_t i = 0; i < kButtons.size(); ++i) {
    if (views_[i].opened) opened.push_back(kButtons[i]);
  }
  return opened;
}

bool RefreshPlan::Running(Control button) const {
  int slot = Slot(button);
  return slot >= 0 && views_[slot].running > 0;
}

std::optional<RefreshPlan::Clock::time_point> RefreshPlan::DueAt(
    int slot, const std::function<bool(Control)>& shown) const {
  const ViewState& view = views_[slot];
  if (interval_.count() <= 0 || held_ || !view.opened || view.running > 0 ||
      !shown(kButtons[slot])) {
    return std::nullopt;
  }
  // A query that ended at t with a 3 s interval falls due at t + 3 s.
  return view.lastEnd + interval_;
}

std::vector<Control> RefreshPlan::Due(Clock::time_point now,
                                      const std::function<bool(Control)>& shown) const {
  std::vector<Control> due;
  for (size_t i = 0; i < kButtons.size(); ++i) {
    auto at = DueAt(static_cast<int>(i), shown);
    if (at && *at <= now) due.push_back(kButtons[i]);
  }
  return due;
}

std::optional<RefreshPlan::Clock::time_point> RefreshPlan::NextDue(
    const std::function<bool(Control)>& shown) const {
  std::optional<Clock::time_point> next;
  for (size_t i = 0; i < kButtons.size(); ++i) {
    auto at = DueAt(static_cast<int>(i), shown);
    // The earliest time wins, even one already past.
    if (at && (!next || *at < *next)) next = at;
  }
  return next;
}

}  // namespace tenlevel
