/*
 * An in-memory WindowOps that stores each control's text, rich-text runs, list rows, selected tab
 * and touched flag, and records every label feedback call; row colours live in the process-wide
 * RowColourRegistry, keyed by this window. One recursive mutex guards the state, so edits passed
 * to Apply, and handlers run under the lock, can call back into the locked methods on the same
 * thread. Every WindowOps call raises the operation count, except that Apply and RichInsertRuns
 * count once however many calls they make. The plain accessors below read state without counting.
 */
#include "app/memory_window.h"

#include "app/window_model.h"

namespace tenlevel {

using Lock = std::lock_guard<std::recursive_mutex>;

// Each control starts with the text and font of its WindowControls entry and the automatic colour.
MemoryWindow::MemoryWindow() : controls_(kControlCount) {
  for (const auto& entry : WindowControls()) {
    auto& state = State(entry.id);
    state.text = entry.text;
    state.current = CharFormat{kAutoColour, entry.font.pointSize, entry.font.face, 0, 0};
  }
}

// Workers are asked to stop and given up to 5 s before the registry entries of this window are
// dropped.
MemoryWindow::~MemoryWindow() {
  workers_.RequestStop();
  workers_.WaitIdle(std::chrono::seconds(5));
  RowColourRegistry::Instance().ForgetWindow(this);
}

// Shared by every writing call: counts one operation and marks the control touched. The caller
// must hold mutex_.
MemoryWindow::ControlState& MemoryWindow::Touch(Control c) {
  ++operations_;
  auto& state = State(c);
  state.touched = true;
  return state;
}

// A read counts as an operation but does not mark the control touched.
std::string MemoryWindow::GetControlText(Control c) {
  Lock lock(mutex_);
  ++operations_;
  return State(c).text;
}

void MemoryWindow::SetControlText(Control c, std::string_view text) {
  Lock lock(mutex_);
  auto& state = Touch(c);
  state.text.assign(text);
  // Rich boxes restart from a single run in the control's own font; an empty text leaves no runs
  // at all.
  if (SpecOf(c).kind == ControlKind::kRichTextBox) {
    state.runs.clear();
    const auto& font = SpecOf(c).font;
    state.current = CharFormat{kAutoColour, font.pointSize, font.face, 0, 0};
    if (!text.empty()) state.runs.push_back(RichRun{std::string(text), state.current});
  }
}

void MemoryWindow::AppendControlText(Control c, std::string_view text) {
  Lock lock(mutex_);
  Touch(c).text.append(text);
}

void MemoryWindow::ListClear(Control list) {
  Lock lock(mutex_);
  auto& state = Touch(list);
  state.rows.clear();
  RowColourRegistry::Instance().ClearList(this, list);
}

int MemoryWindow::ListInsertRow(Control list) {
  Lock lock(mutex_);
  auto& state = Touch(list);
  state.rows.emplace_back(SpecOf(list).columns.size());
  return static_cast<int>(state.rows.size()) - 1;
}

// Out-of-range rows or columns are ignored, yet the call still counts and marks the list touched.
void MemoryWindow::ListSetCell(Control list, int row, int column, std::string_view text) {
  Lock lock(mutex_);
  auto& state = Touch(list);
  if (row < 0 || row >= static_cast<int>(state.rows.size())) return;
  auto& cells = state.rows[row];
  if (column < 0 || column >= static_cast<int>(cells.size())) return;
  cells[column].assign(text);
}

// The colours are kept in the registry, not in the control state, and the row is not checked
// against the rows that exist.
void MemoryWindow::ListSetRowColour(Control list, int row, Colour text, Colour background) {
  Lock lock(mutex_);
  Touch(list);
  RowColourRegistry::Instance().Register(this, list, row, RowColours{text, background});
}

void MemoryWindow::RichInsert(Control box, std::string_view text) {
  Lock lock(mutex_);
  auto& state = Touch(box);
  state.text.append(text);
  state.runs.push_back(RichRun{std::string(text), state.current});
}

void MemoryWindow::RichAppend(Control box, std::string_view text, const CharFormat& format) {
  Lock lock(mutex_);
  auto& state = Touch(box);
  state.current = format;
  state.text.append(text);
  state.runs.push_back(RichRun{std::string(text), format});
}

// The colour stays current for later RichInsert calls, and four spaces follow the text in both the
// text and the run.
void MemoryWindow::RichInsertColoured(Control box, Colour colour, std::string_view text) {
  Lock lock(mutex_);
  auto& state = Touch(box);
  state.current.colour = colour;
  std::string spaced(text);
  spaced += "    ";
  state.text += spaced;
  state.runs.push_back(RichRun{std::move(spaced), state.current});
}

// The nested calls are folded into one: with 3 operations before and four nested ones, the count
// ends at 4, not 7.
void MemoryWindow::RichInsertRuns(Control box, const std::vector<RichInsertion>& runs) {
  Lock lock(mutex_);
  int before = operations_;
  WindowOps::RichInsertRuns(box, runs);
  operations_ = before + 1;
}

int MemoryWindow::GetSelectedTab(Control tab) {
  Lock lock(mutex_);
  ++operations_;
  return State(tab).selectedTab;
}

void MemoryWindow::SelectTab(Control tab, int index) {
  Lock lock(mutex_);
  Touch(tab).selectedTab = index;
}

void MemoryWindow::StartWorker(std::function<void()> routine) { workers_.Start(std::move(routine)); }

// The handler runs while the mutex is held.
void MemoryWindow::RaiseLabelFeedback(Control label, int code, int value) {
  Lock lock(mutex_);
  ++operations_;
  feedbacks_.push_back(FeedbackCall{label, code, value});
  if (auto it = handlers_.find(label); it != handlers_.end() && it->second) it->second(code, value);
}

void MemoryWindow::SetLabelFeedbackHandler(Control label, std::function<void(int, int)> handler) {
  Lock lock(mutex_);
  handlers_[label] = std::move(handler);
}

bool MemoryWindow::Apply(const std::function<void(WindowOps&)>& edits) {
  Lock lock(mutex_);
  int before = operations_;
  edits(*this);
  operations_ = before + 1;
  return true;
}

void MemoryWindow::ReportProgress(Control list, int done, int total) {
  Lock lock(mutex_);
  if (progressHandler_) progressHandler_(list, done, total);
}

void MemoryWindow::SetProgressHandler(std::function<void(Control, int, int)> handler) {
  Lock lock(mutex_);
  progressHandler_ = std::move(handler);
}

std::string MemoryWindow::Text(Control c) const {
  Lock lock(mutex_);
  return State(c).text;
}

int MemoryWindow::SelectedTab(Control tab) const {
  Lock lock(mutex_);
  return State(tab).selectedTab;
}

std::vector<RichRun> MemoryWindow::Runs(Control box) const {
  Lock lock(mutex_);
  return State(box).runs;
}

std::vector<std::vector<std::string>> MemoryWindow::Rows(Control list) const {
  Lock lock(mutex_);
  return State(list).rows;
}

// No lock on mutex_: the registry answers for itself.
std::map<int, RowColours> MemoryWindow::RowColourMap(Control list) const {
  return RowColourRegistry::Instance().Rows(this, list);
}

std::vector<Control> MemoryWindow::Touched() const {
  Lock lock(mutex_);
  std::vector<Control> touched;
  for (const auto& entry : WindowControls()) {
    if (State(entry.id).touched) touched.push_back(entry.id);
  }
  return touched;
}

std::vector<FeedbackCall> MemoryWindow::Feedbacks() const {
  Lock lock(mutex_);
  return feedbacks_;
}

int MemoryWindow::Operations() const {
  Lock lock(mutex_);
  return operations_;
}

// Clears only the touched flags; the operation count stays.
void MemoryWindow::ResetTouched() {
  Lock lock(mutex_);
  for (auto& state : controls_) state.touched = false;
}

bool MemoryWindow::WaitWorkers(std::chrono::milliseconds limit) { return workers_.WaitIdle(limit); }

}  // namespace tenlevel
