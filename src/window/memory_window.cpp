/*
 * An in-memory window that records each control edit (text, rich-text runs, list cells, tab
 * selection, label feedback) so that code written against WindowOps can run and be inspected. Each
 * control's state lives in controls_ and is reached through State. Edit calls take the recursive
 * mutex, mark the control touched and count one operation. The read accessors (Text, Runs, Rows,
 * Touched, Feedbacks, Operations) return copies under the same lock. Row colours are kept in the
 * process-wide RowColourRegistry, keyed by this window, and the destructor forgets them there.
 */
#include "window/memory_window.h"

#include "window/window_model.h"

namespace tenlevel {

using Lock = std::lock_guard<std::recursive_mutex>;

// What RichInsertColoured puts after its text.
constexpr std::string_view kColouredSuffix = "    ";

// Every control that WindowControls lists starts with its listed text, the automatic colour at its
// font's size and face, and one cell column per listed column.
MemoryWindow::MemoryWindow() : controls_(kControlCount) {
  for (const auto& entry : WindowControls()) {
    auto& state = State(entry.id);
    state.text = entry.text;
    state.current = CharFormat{kAutoColour, entry.font.pointSize, entry.font.face, 0, 0};
    state.cells = CellStore(entry.columns.size());
  }
}

// Workers are asked to stop and are waited for, up to five seconds, before this window's entries
// leave the shared registry, so entries that finishing workers add are forgotten too.
MemoryWindow::~MemoryWindow() {
  workers_.RequestStop();
  workers_.WaitIdle(std::chrono::seconds(5));
  RowColourRegistry::Instance().ForgetWindow(this);
}

// Counts the call and marks the control; the caller must already hold mutex_.
MemoryWindow::ControlState& MemoryWindow::Touch(Control c) {
  ++operations_;
  auto& state = State(c);
  state.touched = true;
  return state;
}

// Runs are byte spans of the text, suffix included: appending "ab" with the four-space suffix to
// "xy" adds a run from 2 to 8 in the current format.
void MemoryWindow::AddRun(ControlState& state, std::string_view text, std::string_view suffix) {
  const size_t begin = state.text.size();
  state.text.append(text).append(suffix);
  state.runs.Add(begin, state.text.size(), state.current);
}

std::string MemoryWindow::GetControlText(Control c) {
  Lock lock(mutex_);
  ++operations_;
  return State(c).text;
}

void MemoryWindow::SetControlText(Control c, std::string_view text) {
  Lock lock(mutex_);
  auto& state = Touch(c);
  state.text.assign(text);
  state.runs.Clear();  // runs are spans of the text they were made with
  // Only a rich text box has its format reset to its font's default, and an empty text leaves it
  // with no run.
  if (SpecOf(c).kind == ControlKind::kRichTextBox) {
    const auto& font = SpecOf(c).font;
    state.current = CharFormat{kAutoColour, font.pointSize, font.face, 0, 0};
    if (!text.empty()) state.runs.Add(0, state.text.size(), state.current);
  }
}

void MemoryWindow::AppendControlText(Control c, std::string_view text) {
  Lock lock(mutex_);
  Touch(c).text.append(text);
}

void MemoryWindow::ListClear(Control list) {
  Lock lock(mutex_);
  auto& state = Touch(list);
  state.cells.Clear();
  RowColourRegistry::Instance().ClearList(this, list);
}

int MemoryWindow::ListInsertRow(Control list) {
  Lock lock(mutex_);
  auto& state = Touch(list);
  return static_cast<int>(state.cells.AddRow());
}

void MemoryWindow::ListSetCell(Control list, int row, int column, std::string_view text) {
  Lock lock(mutex_);
  auto& state = Touch(list);
  // A negative row or column still counts as an operation and marks the list, but sets nothing.
  if (row < 0 || column < 0) return;
  state.cells.Set(static_cast<size_t>(row), static_cast<size_t>(column), text);
}

void MemoryWindow::ListSetRowColour(Control list, int row, Colour text, Colour background) {
  Lock lock(mutex_);
  Touch(list);
  RowColourRegistry::Instance().Register(this, list, row, RowColours{text, background});
}

void MemoryWindow::RichInsert(Control box, std::string_view text) {
  Lock lock(mutex_);
  auto& state = Touch(box);
  AddRun(state, text, {});
}

void MemoryWindow::RichAppend(Control box, std::string_view text, const CharFormat& format) {
  Lock lock(mutex_);
  auto& state = Touch(box);
  state.current = format;
  AddRun(state, text, {});
}

void MemoryWindow::RichInsertColoured(Control box, Colour colour, std::string_view text) {
  Lock lock(mutex_);
  auto& state = Touch(box);
  state.current.colour = colour;
  AddRun(state, text, kColouredSuffix);
}

void MemoryWindow::RichInsertRuns(Control box, const std::vector<RichInsertion>& runs) {
  Lock lock(mutex_);
  ++operations_;
  // An empty batch counts as an operation without marking the box touched.
  if (runs.empty()) return;
  auto& state = State(box);
  state.touched = true;
  size_t bytes = 0;
  // The total size is summed first, so the text and the runs grow once rather than once per run.
  for (const RichInsertion& run : runs) {
    bytes += run.text.size() + (run.colour ? kColouredSuffix.size() : 0);
  }
  state.text.reserve(state.text.size() + bytes);
  state.runs.Reserve(runs.size());
  for (const RichInsertion& run : runs) {
    // A run without a colour keeps the colour that the previous coloured run left in
    // state.current.
    if (!run.colour) {
      AddRun(state, run.text, {});
      continue;
    }
    state.current.colour = *run.colour;
    AddRun(state, run.text, kColouredSuffix);
  }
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

void MemoryWindow::RaiseLabelFeedback(Control label, int code, int value) {
  Lock lock(mutex_);
  ++operations_;
  feedbacks_.push_back(FeedbackCall{label, code, value});
  // The handler runs under the lock; because the mutex is recursive, it can call back into the
  // window.
  if (auto it = handlers_.find(label); it != handlers_.end() && it->second) it->second(code, value);
}

void MemoryWindow::SetLabelFeedbackHandler(Control label, std::function<void(int, int)> handler) {
  Lock lock(mutex_);
  handlers_[label] = std::move(handler);
}

// However many edits `edits` makes, they count as one operation: three edits starting from 10
// leave 11.
bool MemoryWindow::Apply(const std::function<void(WindowOps&)>& edits) {
  Lock lock(mutex_);
  int before = operations_;
  edits(*this);
  operations_ = before + 1;
  return true;
}

void MemoryWindow::ReportProgress(Control list, int done, int total, ListFill fill) {
  Lock lock(mutex_);
  if (progressHandler_) progressHandler_(list, done, total, fill);
}

void MemoryWindow::SetProgressHandler(std::function<void(Control, int, int, ListFill)> handler) {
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
  const auto& state = State(box);
  return state.runs.Snapshot(state.text);
}

std::vector<std::vector<std::string>> MemoryWindow::Rows(Control list) const {
  Lock lock(mutex_);
  return State(list).cells.Snapshot();
}

std::map<int, RowColours> MemoryWindow::RowColourMap(Control list) const {
  // Reads the shared registry without taking mutex_.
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

// Only the touched marks are cleared; operations_ and feedbacks_ are kept.
void MemoryWindow::ResetTouched() {
  Lock lock(mutex_);
  for (auto& state : controls_) state.touched = false;
}

bool MemoryWindow::WaitWorkers(std::chrono::milliseconds limit) { return workers_.WaitIdle(limit); }

}  // namespace tenlevel
