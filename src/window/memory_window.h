#pragma once
// An in-memory window: WindowOps over plain state. The tests and the terminal client use it.
//
// It records every control's text, rich-text runs with their formats, list rows and row colours,
// the selected tab, which controls were written to, and the feedback calls. Runs and cells are held
// compactly (see window_store.h); the snapshots below copy them out. Row colours live in the
// RowColourRegistry under this window. All members are thread-safe; Apply runs its edits under one
// lock, so a display is applied as a whole.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "window/row_colours.h"
#include "window/window_ops.h"
#include "window/window_store.h"
#include "runtime/workers.h"

namespace tenlevel {

struct FeedbackCall {
  Control label;
  int code = 0;
  int value = 0;
};

class MemoryWindow : public WindowOps {
 public:
  // Starts with the window model's initial texts and page 0 of the tab control.
  MemoryWindow();
  ~MemoryWindow() override;  // asks its workers to stop and waits briefly for them

  std::string GetControlText(Control c) override;
  void SetControlText(Control c, std::string_view text) override;
  void AppendControlText(Control c, std::string_view text) override;
  void ListClear(Control list) override;
  int ListInsertRow(Control list) override;
  void ListSetCell(Control list, int row, int column, std::string_view text) override;
  void ListSetRowColour(Control list, int row, Colour text, Colour background) override;
  void RichInsert(Control box, std::string_view text) override;
  void RichAppend(Control box, std::string_view text, const CharFormat& format) override;
  void RichInsertColoured(Control box, Colour colour, std::string_view text) override;
  // One operation under one lock; each insertion still makes its own run.
  void RichInsertRuns(Control box, const std::vector<RichInsertion>& runs) override;
  int GetSelectedTab(Control tab) override;
  void SelectTab(Control tab, int index) override;
  void StartWorker(std::function<void()> routine) override;
  void RaiseLabelFeedback(Control label, int code, int value) override;
  void SetLabelFeedbackHandler(Control label, std::function<void(int, int)> handler) override;
  bool Apply(const std::function<void(WindowOps&)>& edits) override;
  // Passes the report to the progress handler, if one is set.
  void ReportProgress(Control list, int done, int total, ListFill fill) override;

  // Sets the handler that receives progress reports (called with the window's lock held, on the
  // reporting thread); an empty handler drops them.
  void SetProgressHandler(std::function<void(Control, int, int, ListFill)> handler);

  // Snapshots, safe to call while workers write.
  std::string Text(Control c) const;
  int SelectedTab(Control tab) const;
  std::vector<RichRun> Runs(Control box) const;
  std::vector<std::vector<std::string>> Rows(Control list) const;
  std::map<int, RowColours> RowColourMap(Control list) const;  // colours in effect, by row
  std::vector<Control> Touched() const;                        // written-to controls, form order
  std::vector<FeedbackCall> Feedbacks() const;
  int Operations() const;  // window operations carried out so far (Apply counts once)
  // Forgets which controls were written to (used after a front end seeds its inputs).
  void ResetTouched();

  // Waits until the workers started here have ended, at most `limit`; true when none runs.
  bool WaitWorkers(std::chrono::milliseconds limit);

 private:
  struct ControlState {
    std::string text;
    RunStore runs;       // spans of `text`
    CharFormat current;  // format at a rich-text box's selection
    CellStore cells;
    int selectedTab = 0;
    bool touched = false;
  };

  ControlState& Touch(Control c);
  // Appends text + suffix to a rich-text box's text as one run in the box's current format.
  static void AddRun(ControlState& state, std::string_view text, std::string_view suffix);
  ControlState& State(Control c) { return controls_[static_cast<int>(c)]; }
  const ControlState& State(Control c) const { return controls_[static_cast<int>(c)]; }

  mutable std::recursive_mutex mutex_;  // recursive: Apply's edits call back in
  std::vector<ControlState> controls_;
  std::vector<FeedbackCall> feedbacks_;
  std::map<Control, std::function<void(int, int)>> handlers_;
  std::function<void(Control, int, int, ListFill)> progressHandler_;
  int operations_ = 0;
  WorkerSet workers_;
};

}  // namespace tenlevel
