#pragma once
// The window operations: the only way the query logic reads and writes the window.
//
// Every operation may be called from any thread. A window implementation carries it out on its
// window thread and returns when it is done; once the window has started to close, every operation
// returns at once (reads give empty values). Texts are GBK.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tenlevel {

// The window form's controls, by their names.
enum class Control : int {
  分组框6,
  超级列表框_大单,
  分组框2,
  透明标签1,
  超级编辑框_十档数据,
  编辑框3,
  列表框_联想,
  选择夹1,
  分组框5,
  透明标签3,
  超级列表框_逐笔,
  总页数1,
  页码,
  总页数,
  按钮6,
  分组框7,
  透明标签2,
  超级列表框_逐笔1,
  分组框3,
  外形框1,
  标签_卖一2,
  标签_卖一,
  超级编辑框_卖一五十,
  外形框2,
  标签_卖一4,
  标签_买一,
  超级编辑框_买一五十,
  分组框4,
  透明标签4,
  编辑框2,
  按钮2,
  按钮1,
  按钮3,
  按钮4,
  分组框8,
  透明标签5,
  编辑框4,
  分组框1,
  编辑框1,
  按钮5,
  标签4,
  kCount
};
inline constexpr int kControlCount = static_cast<int>(Control::kCount);

// A colour in COLORREF layout, 0x00BBGGRR. kAutoColour is the automatic text colour.
using Colour = uint32_t;
inline constexpr Colour kAutoColour = 0xFF000000u;
constexpr Colour Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// Effects bits of a character format.
inline constexpr int kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8, kProtected = 16;

// A rich-text character format. `font` is a GBK face name.
struct CharFormat {
  Colour colour = kAutoColour;
  int size = 9;  // points
  std::string font;
  int effects = 0;
  int offset = 0;  // baseline offset in points
  bool operator==(const CharFormat&) const = default;
};

// One insertion of a rich-text fill: with a colour, RichInsertColoured(box, *colour, text);
// without, RichInsert(box, text) in the current format (a line break, say).
struct RichInsertion {
  std::string text;
  std::optional<Colour> colour;
};

// The views whose displays supersede each other: a newer query of a view wins over an older one.
enum class View : int { kTenLevels, kOrderQueue, kBigOrders, kTicks, kTickPage, kCount };

// How a fill shows a list's new rows. kRowByRow: the list is emptied first and each row appears as
// it is built, so until the fill is done the list holds only part of them. kWhole: the list keeps
// its earlier rows (and the reader's place in them) until every new row is built, then shows the
// new ones in one step.
enum class ListFill { kRowByRow, kWhole };

// Names one display of a view; see WindowOps::BeginDisplay.
struct DisplayTicket {
  View view = View::kTenLevels;
  uint64_t number = 0;
};

class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // The current text of an edit box or label.
  virtual std::string GetControlText(Control c) = 0;
  // Replaces the text of an edit box or label; for a rich-text box, its whole content (the
  // formats go back to the box's default).
  virtual void SetControlText(Control c, std::string_view text) = 0;
  // Appends to an edit box at the end of its text and scrolls it into view.
  virtual void AppendControlText(Control c, std::string_view text) = 0;

  // Deletes all rows of a list view and the row colours registered for it.
  virtual void ListClear(Control list) = 0;
  // Appends an empty row; returns its 0-based index (-1 when the window is closing).
  virtual int ListInsertRow(Control list) = 0;
  // Sets one cell; row and column count from 0. Out-of-range cells are ignored.
  virtual void ListSetCell(Control list, int row, int column, std::string_view text) = 0;
  // Registers the text and background colour of one row; they apply until the list is cleared.
  virtual void ListSetRowColour(Control list, int row, Colour text, Colour background) = 0;
  // Shows, unobtrusively, that `done` of `total` items of a fill of `list` are through; `fill`
  // says whether the list meanwhile holds the rows built so far (kRowByRow) or still its earlier
  // ones (kWhole). The display ends when done >= total or the list is cleared. Windows that show
  // no progress ignore it.
  virtual void ReportProgress(Control list, int done, int total, ListFill fill) {}

  // Inserts text at the rich-text box's selection in the current format; no scrolling.
  virtual void RichInsert(Control box, std::string_view text) = 0;
  // Applies `format` at the selection, inserts the text and scrolls to the last line.
  virtual void RichAppend(Control box, std::string_view text, const CharFormat& format) = 0;
  // Keeps the box's own font, sets only the colour, inserts text + four spaces; no scrolling.
  virtual void RichInsertColoured(Control box, Colour colour, std::string_view text) = 0;
  // The insertions in order, exactly as the single calls would make them (one run each in the
  // in-memory window), but carried out as one edit: thousands of entries cost one layout.
  virtual void RichInsertRuns(Control box, const std::vector<RichInsertion>& runs);

  // The 0-based index of the shown page of a tab control.
  virtual int GetSelectedTab(Control tab) = 0;
  // Shows the page with that index.
  virtual void SelectTab(Control tab, int index) = 0;

  // Runs `routine` on a new worker thread owned by the program; returns at once.
  virtual void StartWorker(std::function<void()> routine) = 0;

  // Runs the label's feedback handler on the window thread with the two values and returns after
  // it has returned. Without a handler nothing happens.
  virtual void RaiseLabelFeedback(Control label, int code, int value) = 0;
  // Sets the feedback handler of a label; it runs on the window thread.
  virtual void SetLabelFeedbackHandler(Control label, std::function<void(int, int)> handler) = 0;

  // Runs `edits` on the window thread as one step: no other operation touches the window in
  // between. `edits` receives operations that act directly on the window thread. Returns false
  // (without running `edits`) when the window is closing.
  virtual bool Apply(const std::function<void(WindowOps&)>& edits) = 0;

  // Starts a display of `view`; any display of the view begun earlier is superseded from now on.
  // Thread-safe.
  DisplayTicket BeginDisplay(View view);
  // True while no newer display of the ticket's view has begun.
  bool IsCurrent(const DisplayTicket& ticket) const;
  // Apply, but only while `ticket` is current (checked on the window thread). Returns false when
  // the display was superseded or the window is closing; nothing is changed then.
  bool ApplyDisplay(const DisplayTicket& ticket, const std::function<void(WindowOps&)>& edits);
  // ApplyDisplay without waiting for the window: `edits` must own everything it uses. It runs on
  // the window thread as one step, after every step the calling thread posted or applied before
  // and before any it applies later, and only while `ticket` is still current then; so the steps
  // of a superseded display never reach the window. Returns false, queueing nothing, when the
  // ticket is already superseded or the window is closing. This base applies at once.
  virtual bool PostDisplay(const DisplayTicket& ticket, std::function<void(WindowOps&)> edits);

 private:
  std::atomic<uint64_t> latest_[static_cast<int>(View::kCount)] = {};
};

}  // namespace tenlevel

#include <optional>

namespace tenlevel {

// The full rich-text append: every parameter but the box may be omitted and takes its default:
// colour blue (0, 0, 255), size 11 points, font "宋体", effects 0, offset 0, text "青石工坊".
void RichAppend(WindowOps& window, Control box, std::optional<Colour> colour = {},
                std::optional<int> size = {}, std::optional<std::string> font = {},
                std::optional<int> effects = {}, std::optional<int> offset = {},
                std::optional<std::string> text = {});

// The GBK face name that rich-text boxes use by default ("宋体").
const std::string& DefaultRichFont();

}  // namespace tenlevel
