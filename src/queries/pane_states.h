#pragma once
// What each view's pane holds, as its tag tells the user: the code (and the name, once known) of
// the data it shows, whether that data is current for the code in the box, and whether a query
// of the view is under way. Pure logic fed with the query reports and the typed code; the window
// draws it. Not thread-safe: one owner (the window thread) uses it.

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "queries/service_log.h"

namespace tenlevel {

// What a pane's tag says. Texts are GBK.
struct PaneTag {
  std::string text;  // "600123 澄川科技"; "999999 无数据" for a cleared pane; "" before any query
  std::string details;  // a longer sentence for the tooltip and screen readers
  bool stale = false;   // the data is not current for the code in the box: draw it dimmed
  // When a query of the view began and has not ended yet.
  std::optional<std::chrono::steady_clock::time_point> waitingSince;
  bool failed = false;     // the view's last query failed or was cancelled
  bool cancelled = false;  // ... and it was cancelled
};

// True when a failed query leaves the view's earlier data on screen (the book, the queue's
// captions); the lists are emptied by a failed query, unless its report says it kept them
// (QueryReport::dataKept, a live refresh).
bool KeepsDataOnFailure(View view);

class PaneStates {
 public:
  // A query began (report.end == kRunning) or ended; `now` is when the report arrived.
  void Report(const QueryReport& report, std::chrono::steady_clock::time_point now);
  // 编辑框2 now holds `code` (GBK).
  void CodeTyped(std::string code);
  // `name` is the stock name of `code`; later tags of that code show it.
  void NameLearnt(const std::string& code, const std::string& name);

  PaneTag Tag(View view) const;

 private:
  struct Pane {
    std::string heldCode;    // the code of the data on screen; "" when it holds none
    std::string lastCode;    // the code of the last query that ended
    std::string failure;     // the last query's failure in words; "" when it was shown
    bool cancelled = false;  // the last query was cancelled
    uint64_t runningDisplay = 0;
    std::optional<std::chrono::steady_clock::time_point> waitingSince;
  };
  std::string NameOf(const std::string& code) const;

  std::array<Pane, static_cast<size_t>(View::kCount)> panes_{};
  std::string typed_;
  std::map<std::string, std::string> names_;
};

}  // namespace tenlevel
