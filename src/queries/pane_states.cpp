/*
 * Keeps each view's pane state from query reports and turns it into the tag the window draws.
 * Report updates the one pane indexed by the report's view, and CodeTyped and NameLearnt fill the
 * typed code and the code-to-name map. Tag reads all three to compose the text, the tooltip and
 * the stale and failed flags.
 */
#include "queries/pane_states.h"

namespace tenlevel {

bool KeepsDataOnFailure(View view) { return view == View::kTenLevels || view == View::kOrderQueue; }

void PaneStates::Report(const QueryReport& report, std::chrono::steady_clock::time_point now) {
  Pane& pane = panes_[static_cast<size_t>(report.view)];
  // A start records its display number, and later ends are compared against it.
  if (report.end == QueryEnd::kRunning) {
    pane.runningDisplay = report.display;
    pane.waitingSince = now;
    return;
  }
  // A superseded query says nothing about the pane: a newer one of the view is under way.
  if (report.end == QueryEnd::kSuperseded) return;
  // Only the end of the latest started query stops the waiting clock. For example, with display 5
  // running, an end from display 4 leaves the clock running and is ignored by the next line.
  if (report.display == pane.runningDisplay) pane.waitingSince.reset();
  if (report.display < pane.runningDisplay) return;  // an older query ending late
  pane.lastCode = report.code;
  if (report.end == QueryEnd::kShown) {
    pane.heldCode = report.code;
    pane.failure.clear();
    if (!report.name.empty()) names_[report.code] = report.name;
    return;
  }
  pane.failure = FailureText(report);
  pane.cancelled = report.end == QueryEnd::kCancelled;
  // The last code is still set, so a cleared pane's tag reads "CODE 无数据".
  if (!KeepsDataOnFailure(report.view) && !report.dataKept) pane.heldCode.clear();
}

void PaneStates::CodeTyped(std::string code) { typed_ = std::move(code); }

void PaneStates::NameLearnt(const std::string& code, const std::string& name) {
  if (!code.empty() && !name.empty()) names_[code] = name;
}

std::string PaneStates::NameOf(const std::string& code) const {
  auto it = names_.find(code);
  return it == names_.end() ? std::string() : it->second;
}

PaneTag PaneStates::Tag(View view) const {
  const Pane& pane = panes_[static_cast<size_t>(view)];
  PaneTag tag;
  tag.waitingSince = pane.waitingSince;
  tag.failed = !pane.failure.empty();
  tag.cancelled = tag.failed && pane.cancelled;
  if (!pane.heldCode.empty()) {
    std::string name = NameOf(pane.heldCode);
    tag.text = name.empty() ? pane.heldCode : pane.heldCode + " " + name;
    tag.details = "显示的是 " + tag.text + " 的数据";
    // The data is stale when the last query failed or the held code is not the one now typed.
    tag.stale = tag.failed || pane.heldCode != typed_;
  } else if (!pane.lastCode.empty()) {
    tag.text = pane.lastCode + " 无数据";
    tag.details = tag.text;
  }
  if (tag.cancelled) {
    tag.details += "；最近一次查询（" + pane.lastCode + "）已取消";
  } else if (tag.failed) {
    tag.details += "；最近一次查询（" + pane.lastCode + "）失败：" + pane.failure;
  } else if (tag.stale) {
    tag.details += "，不是输入框中的 " + typed_;
  }
  return tag;
}

}  // namespace tenlevel
