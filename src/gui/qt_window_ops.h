#pragma once
// WindowOps on Qt widgets. Every operation runs on the GUI thread: directly when called there,
// otherwise posted to the GUI thread while the caller waits. Once BeginClose has been called every
// operation returns at once, and work still queued for the GUI thread is skipped.

#include <QObject>
#include <QPointer>
#include <QTextCursor>
#include <QWidget>
#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "gui/list_model.h"
#include "gui/rich_box.h"
#include "gui/worker_tap.h"
#include "runtime/workers.h"
#include "window/window_ops.h"

class QAbstractScrollArea;
class QTabWidget;

namespace tenlevel {

// Made through std::make_shared: the workers it starts share its ownership (see StartWorker).
class QtWindowOps : public WindowOps, public std::enable_shared_from_this<QtWindowOps> {
 public:
  // `receiver` lives on the GUI thread; work posted from workers runs in its context.
  explicit QtWindowOps(QObject* receiver);
  ~QtWindowOps() override;  // drops this window's row colours from the registry

  // Registers the widget that shows a control (and the model of a list view).
  void Bind(Control c, QWidget* widget, ListModel* model = nullptr);
  QWidget* Widget(Control c) const { return widgets_[static_cast<int>(c)]; }
  ListModel* Model(Control c) const { return models_[static_cast<int>(c)]; }
  // Reports the workers started by named events (see worker_tap.h).
  WorkerTap& Workers() { return workerTap_; }

  // From now on every operation returns at once; waiting workers are released. GUI thread.
  void BeginClose();
  // Asks every worker started so far through StartWorker to stop (their requests abort, their
  // queries end as cancelled); workers started later run as usual. Thread-safe.
  void StopQueries() { stopGroup_.StopAll(); }
  bool Closing() const { return closing_.load(); }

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
  // One cursor and one edit block: the box lays out once, not once per entry. Inside an Apply
  // step it joins the step (see JoinStep), so a box emptied in the step keeps its scroll position.
  void RichInsertRuns(Control box, const std::vector<RichInsertion>& runs) override;
  int GetSelectedTab(Control tab) override;
  void SelectTab(Control tab, int index) override;
  void StartWorker(std::function<void()> routine) override;
  void RaiseLabelFeedback(Control label, int code, int value) override;
  void SetLabelFeedbackHandler(Control label, std::function<void(int, int)> handler) override;
  bool Apply(const std::function<void(WindowOps&)>& edits) override;
  // Queues the step; the window thread runs every step queued so far in one go, so a fill whose
  // rows come faster than the window takes them is shown in batches, never waiting on the window.
  bool PostDisplay(const DisplayTicket& ticket, std::function<void(WindowOps&)> edits) override;
  // Kept per list (see Filling) and passed to the progress observer; ends once done >= total.
  void ReportProgress(Control list, int done, int total, ListFill fill) override;

  // A list's fill under way, as its last progress report said.
  struct FillProgress {
    int done = 0;
    int total = 0;
    ListFill fill = ListFill::kRowByRow;
  };
  // The fill of `list` under way, if any: reported and not yet done, the list not cleared since.
  // GUI thread.
  std::optional<FillProgress> Filling(Control list) const;
  // Called on the GUI thread whenever the progress of a list's fill changes (once per window step),
  // with nullopt when it ends. One observer; an empty function removes it. GUI thread.
  void SetProgressObserver(std::function<void(Control, std::optional<FillProgress>)> observer);

 private:
  // Runs `work` on the GUI thread and waits; false when the window is closing.
  bool OnGui(const std::function<void()>& work);
  // Inside an Apply step: makes `box`'s edits part of the step's edit block (opening it on first
  // use) and returns true; the box is laid out once and scrolled to its end when the step ends.
  // Outside a step: false, nothing changes. GUI thread.
  bool JoinStep(const RichBox& box);
  // Runs the steps queued by PostDisplay, in order, as one step. GUI thread.
  void RunPosted();
  // Ends the outermost Apply step: closes its edit blocks, shows the list rows it added (one
  // insertion per list) and the last progress it reported per list. GUI thread.
  void EndStep();
  // Makes `progress` (nullopt or done >= total: none) the fill of `list` under way and tells the
  // observer. GUI thread.
  void ShowProgress(Control list, std::optional<FillProgress> progress);
  // Ends the edit block of `box` (all boxes when null) and carries out its deferred scroll.
  void CloseEdits(QAbstractScrollArea* box = nullptr);

  QPointer<QObject> receiver_;
  std::array<QWidget*, kControlCount> widgets_{};
  std::array<ListModel*, kControlCount> models_{};
  std::map<Control, std::function<void(int, int)>> handlers_;  // GUI thread only
  // The rich-text boxes edited in the running Apply step (GUI thread only), see JoinStep.
  struct OpenEdit {
    QAbstractScrollArea* box;
    QTextCursor cursor;
  };
  std::vector<OpenEdit> openEdits_;
  // Boxes emptied in the running step, with the scroll position they had: a display that
  // replaces a box's content keeps the reader where they were.
  std::map<QAbstractScrollArea*, int> keptScroll_;
  // Lists whose rows added in the running step are held until it ends, and the progress reported
  // in it per list: one insertion and one progress report per list and step.
  std::vector<ListModel*> heldLists_;
  std::map<Control, FillProgress> heldProgress_;
  std::map<Control, FillProgress> fills_;  // see Filling
  std::function<void(Control, std::optional<FillProgress>)> progressObserver_;
  int stepDepth_ = 0;
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  // Steps queued by PostDisplay and not yet run; a run is scheduled while it is not empty.
  struct PostedStep {
    DisplayTicket ticket;
    std::function<void(WindowOps&)> edits;
  };
  std::mutex postedMutex_;
  std::vector<PostedStep> posted_;
  WorkerTap workerTap_;
  StopGroup stopGroup_;
};

// Colour conversions between COLORREF and Qt.
QColor ToQColor(Colour colour);

}  // namespace tenlevel
