/*
 * Carries out the window operations on the bound Qt widgets for callers on any thread. Each
 * operation goes through OnGui, which runs the work at once on the receiver's thread, or otherwise
 * posts it there and blocks the caller until it ran or closing began. Text crosses in GBK with
 * CRLF breaks and reaches the widgets as UTF-8 with LF breaks. Apply and RunPosted bracket a step
 * with stepDepth_; inside a step, list commits, rich-box edit blocks, scroll positions and fill
 * progress are held back, and EndStep releases them together once the outermost step ends.
 */
#include "gui/qt_window_ops.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "gui/control_factory.h"
#include "gui/rich_box.h"
#include "runtime/workers.h"
#include "text/gbk.h"
#include "window/row_colours.h"

namespace tenlevel {
namespace {

// Window text uses CRLF line breaks; Qt's widgets use LF.
QString ToWidgetText(std::string_view gbk) {
  std::string utf8 = GbkToUtf8(gbk);
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // CRLF must be replaced before lone CR, or "a\r\nb" would become "a\n\nb" and gain an empty
  // line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

std::string FromWidgetText(QString text) {
  text.replace(QChar('\n'), QStringLiteral("\r\n"));
  QByteArray utf8 = text.toUtf8();
  return Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// A fresh cursor at the document's end, so insertions append whatever the user's own caret or
// selection is.
QTextCursor EndCursor(const RichBox& box) {
  QTextCursor cursor(box.Document());
  cursor.movePosition(QTextCursor::End);
  return cursor;
}

void ScrollToEnd(QAbstractScrollArea* view) {
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

// Lays every block of a box that asks for a fixed line height (kLineHeightProperty) out with it.
void ApplyLineHeight(const RichBox& box) {
  bool has = false;
  // has stays false when the property is missing or not a number; zero or a negative height means
  // no fixed height.
  const int pixels = box.View()->property(kLineHeightProperty).toInt(&has);
  if (!has || pixels <= 0) return;
  QTextBlockFormat format;
  format.setLineHeight(pixels, QTextBlockFormat::FixedHeight);
  QTextCursor all(box.Document());
  // Merging over the whole document changes only the line height and keeps every other block
  // setting.
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(format);
}

// Selected rows of a list with row colours are drawn white on RGB 255,80,128, whatever their own
// colours, so a selection always stands out.
void HighlightSelection(QWidget* list) {
  constexpr const char* kMarked = "tenlevelRowColours";
  // The marker property makes the palette change happen once per list; later row colours return
  // here.
  if (list == nullptr || list->property(kMarked).toBool()) return;
  QPalette palette = list->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Highlight, QColor(255, 80, 128));
    palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
  }
  list->setPalette(palette);
  list->setProperty(kMarked, true);
}

// A fill adds its rows one window step at a time, and every step would repaint the whole list
// (and what lies under it). A list that grows is repainted once per frame instead: its updates
// pause for a frame and resume with one repaint.
void PaceRepaints(QWidget* list) {
  constexpr int kFrameMs = 16;
  // A list whose updates are already off has a resume pending, so no second timer starts: a fill
  // that adds 100 rows within 16 ms leads to one repaint.
  if (list == nullptr || !list->updatesEnabled()) return;
  list->setUpdatesEnabled(false);
  QTimer::singleShot(kFrameMs, list, [list] { list->setUpdatesEnabled(true); });
}

}  // namespace

QColor ToQColor(Colour colour) {
  // Colour keeps red in the lowest byte: 0x00804020 gives red 0x20, green 0x40, blue 0x80.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

QtWindowOps::QtWindowOps(QObject* receiver) : receiver_(receiver), workerTap_(receiver) {}

// Drops the row colours the registry holds under this object's address.
QtWindowOps::~QtWindowOps() { RowColourRegistry::Instance().ForgetWindow(this); }

void QtWindowOps::Bind(Control c, QWidget* widget, ListModel* model) {
  // Slots are indexed by the control's number; a null model means the control is no list, and
  // Model returns nothing for it.
  widgets_[static_cast<int>(c)] = widget;
  models_[static_cast<int>(c)] = model;
  if (model != nullptr) model->SetColourTable(RowColourRegistry::Instance().Table(this, c));
}

void QtWindowOps::BeginClose() {
  // closing_ is set under the mutex so a waiter evaluating its predicate cannot miss it; the
  // notify then wakes every blocked OnGui, which returns false.
  workerTap_.Close();
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  done_.notify_all();
}

bool QtWindowOps::OnGui(const std::function<void()>& work) {
  // From the close on, every operation does nothing and reports false.
  if (closing_) return false;
  QObject* receiver = receiver_.data();
  if (receiver == nullptr) return false;
  // On the receiver's thread the work runs inline; posting and waiting here would block the very
  // thread that must run it.
  if (QThread::currentThread() == receiver->thread()) {
    work();
    return true;
  }
  // The state is shared so that a call abandoned at close never touches the waiter's stack.
  struct Call {
    std::function<void()> work;
    bool done = false;
  };
  auto call = std::make_shared<Call>();
  call->work = work;
  bool posted = QMetaObject::invokeMethod(
      receiver,
      [this, call] {
        // Work posted before the close but run after it is skipped, yet still marked done so
        // nothing waits on it.
        if (!closing_) call->work();
        {
          std::lock_guard lock(mutex_);
          call->done = true;
        }
        done_.notify_all();
      },
      Qt::QueuedConnection);
  if (!posted) return false;
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return call->done || closing_.load(); });
  // True only when the work ran and no close began; a close during the wait returns false even if
  // the work later runs.
  return call->done && !closing_;
}

std::string QtWindowOps::GetControlText(Control c) {
  // Stays empty when the control is of none of the handled types or OnGui did not run the work.
  std::string text;
  OnGui([&] {
    QWidget* w = Widget(c);
    if (auto* line = qobject_cast<QLineEdit*>(w))
      text = FromWidgetText(line->text());
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
      text = FromWidgetText(plain->toPlainText());
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
      text = FromWidgetText(rich->toPlainText());
    else if (auto* label = qobject_cast<QLabel*>(w))
      text = FromWidgetText(label->text());
  });
  return text;
}

void QtWindowOps::SetControlText(Control c, std::string_view text) {
  OnGui([&] {
    QWidget* w = Widget(c);
    QString value = ToWidgetText(text);
    if (RichBox rich(w); rich) {
      // Any edit block still open on this box is ended before clearing it.
      CloseEdits(rich.View());
      // emplace keeps an existing entry, so the scroll position from before the step's first
      // replacement is the one restored.
      if (stepDepth_ > 0) keptScroll_.emplace(rich.View(), rich.VerticalScrollBar()->value());
      rich.Clear();
      // Resetting the character format keeps the cleared box from carrying the old text's colour
      // into the next insertion.
      rich.SetCurrentCharFormat(QTextCharFormat());
      // Before any text: every block appended later inherits the line height, so the box is
      // never laid out (and given a scroll bar) at the face's taller default.
      ApplyLineHeight(rich);
      if (!value.isEmpty()) EndCursor(rich).insertText(value);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      line->setText(value);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
      plain->setPlainText(value);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      label->setText(value);
    }
  });
}

void QtWindowOps::AppendControlText(Control c, std::string_view text) {
  OnGui([&] {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(Widget(c))) {
      // The text goes at the end whatever the caret was, and the view follows it.
      plain->moveCursor(QTextCursor::End);
      plain->insertPlainText(ToWidgetText(text));
      plain->ensureCursorVisible();
    } else if (auto* line = qobject_cast<QLineEdit*>(Widget(c))) {
      line->setText(line->text() + ToWidgetText(text));
    }
  });
}

void QtWindowOps::ListClear(Control list) {
  OnGui([&] {
    // Clearing also drops the list's row colours and any held progress; ShowProgress tells the
    // observer only if a fill was under way.
    RowColourRegistry::Instance().ClearList(this, list);
    if (ListModel* model = Model(list)) model->Clear();
    heldProgress_.erase(list);
    ShowProgress(list, std::nullopt);
  });
}

int QtWindowOps::ListInsertRow(Control list) {
  // -1 when the control has no model or the work did not run.
  int row = -1;
  OnGui([&] {
    if (ListModel* model = Model(list)) {
      PaceRepaints(Widget(list));
      row = model->AppendRow();
      // Outside a step each row is committed at once; inside one, the model is noted once and
      // committed in EndStep.
      if (stepDepth_ == 0) {
        model->Commit();
      } else if (std::find(heldLists_.begin(), heldLists_.end(), model) == heldLists_.end()) {
        heldLists_.push_back(model);
      }
    }
  });
  return row;
}

void QtWindowOps::ListSetCell(Control list, int row, int column, std::string_view text) {
  OnGui([&] {
    if (ListModel* model = Model(list)) model->SetCell(row, column, ToWidgetText(text));
  });
}

void QtWindowOps::ListSetRowColour(Control list, int row, Colour text, Colour background) {
  OnGui([&] {
    // Colours are registered before the model announces the change, so the repaint reads the new
    // ones.
    RowColourRegistry::Instance().Register(this, list, row, RowColours{text, background});
    HighlightSelection(Widget(list));
    if (ListModel* model = Model(list)) model->RowColoursChanged(row);
  });
}

void QtWindowOps::RichInsert(Control box, std::string_view text) {
  OnGui([&] {
    if (RichBox rich(Widget(box)); rich)
      EndCursor(rich).insertText(ToWidgetText(text), rich.CurrentCharFormat());
  });
}

void QtWindowOps::RichAppend(Control box, std::string_view text, const CharFormat& format) {
  OnGui([&] {
    RichBox rich(Widget(box));
    if (!rich) return;
    QTextCharFormat f;
    std::string face = GbkToUtf8(format.font);
    f.setFontFamilies({QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size()))});
    // A size of zero or less falls back to 9 points; kAutoColour leaves the foreground unset so
    // the box's default colour applies.
    f.setFontPointSize(format.size > 0 ? format.size : 9);
    if (format.colour != kAutoColour) f.setForeground(ToQColor(format.colour));
    f.setFontWeight((format.effects & kBold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(format.effects & kItalic);
    f.setFontUnderline(format.effects & kUnderline);
    f.setFontStrikeOut(format.effects & kStrike);
    if (format.offset != 0) {
      f.setVerticalAlignment(format.offset > 0 ? QTextCharFormat::AlignSuperScript
                                               : QTextCharFormat::AlignSubScript);
    }
    // Inside a step scrolling waits for CloseEdits, which scrolls each box once; outside it the
    // box scrolls to the end at once.
    const bool inStep = JoinStep(rich);
    rich.SetCurrentCharFormat(f);
    EndCursor(rich).insertText(ToWidgetText(text), f);
    if (!inStep) ScrollToEnd(rich.View());
  });
}

void QtWindowOps::RichInsertColoured(Control box, Colour colour, std::string_view text) {
  OnGui([&] {
    RichBox rich(Widget(box));
    if (!rich) return;
    QTextCharFormat f = rich.CurrentCharFormat();
    if (colour == kAutoColour)
      f.clearForeground();
    else
      f.setForeground(ToQColor(colour));
    rich.SetCurrentCharFormat(f);
    // Every coloured piece is followed by four spaces: "12" then "34" gives "12    34    ".
    EndCursor(rich).insertText(ToWidgetText(text) + QStringLiteral("    "), f);
  });
}

void QtWindowOps::RichInsertRuns(Control box, const std::vector<RichInsertion>& runs) {
  OnGui([&] {
    RichBox rich(Widget(box));
    if (!rich) return;
    // Inside a step this box's insertions join one edit block that EndStep closes.
    JoinStep(rich);
    QTextCharFormat format = rich.CurrentCharFormat();
    QTextCursor cursor = EndCursor(rich);
    cursor.beginEditBlock();
    // Runs in the same format go in as one insertion: a queue of thousands of entries in a few
    // colours becomes a few hundred fragments, not thousands.
    QString text;
    for (const RichInsertion& run : runs) {
      // A coloured run may change the format and gets the four-space gap; an uncoloured run
      // continues in the current format without one. Red "a", red "b", blue "c" go in as "a    b
      // " in red and "c    " in blue.
      if (run.colour) {
        QTextCharFormat next = format;
        if (*run.colour == kAutoColour)
          next.clearForeground();
        else
          next.setForeground(ToQColor(*run.colour));
        if (next != format) {
          if (!text.isEmpty()) cursor.insertText(text, format);
          text.clear();
          format = next;
        }
        text += ToWidgetText(run.text);
        text += QStringLiteral("    ");
      } else {
        text += ToWidgetText(run.text);
      }
    }
    if (!text.isEmpty()) cursor.insertText(text, format);
    cursor.endEditBlock();
    // The last run's format stays current, so a following RichInsert continues in its colour.
    rich.SetCurrentCharFormat(format);
  });
}

int QtWindowOps::GetSelectedTab(Control tab) {
  // 0 when the control is no tab widget or the work did not run.
  int index = 0;
  OnGui([&] {
    if (auto* tabs = qobject_cast<QTabWidget*>(Widget(tab))) index = tabs->currentIndex();
  });
  return index;
}

void QtWindowOps::SelectTab(Control tab, int index) {
  OnGui([&] {
    if (auto* tabs = qobject_cast<QTabWidget*>(Widget(tab))) tabs->setCurrentIndex(index);
  });
}

void QtWindowOps::StartWorker(std::function<void()> routine) {
  // After the close no new worker starts.
  if (closing_) return;
  // Closing does not wait for workers, so a worker may outlive its window: it keeps these
  // operations (which return at once from the close on) alive until it ends.
  ProgramWorkers().Start(workerTap_.Wrap(stopGroup_.Wrap(
      [self = weak_from_this().lock(), routine = std::move(routine)] { routine(); })));
}

void QtWindowOps::RaiseLabelFeedback(Control label, int code, int value) {
  OnGui([&] {
    // A label with no handler, or an empty one, ignores the feedback.
    if (auto it = handlers_.find(label); it != handlers_.end() && it->second)
      it->second(code, value);
  });
}

void QtWindowOps::SetLabelFeedbackHandler(Control label, std::function<void(int, int)> handler) {
  OnGui([&] { handlers_[label] = std::move(handler); });
}

bool QtWindowOps::Apply(const std::function<void(WindowOps&)>& edits) {
  return OnGui([&] {
    // Apply calls nested inside edits only deepen the step; EndStep runs once, when the outermost
    // one returns.
    ++stepDepth_;
    edits(*this);
    if (--stepDepth_ == 0) EndStep();
  });
}

void QtWindowOps::EndStep() {
  // Edit blocks are ended first, while keptScroll_ still holds the positions they restore; then
  // held rows are committed and the last held progress of each list is shown.
  CloseEdits();
  keptScroll_.clear();
  for (ListModel* model : heldLists_) model->Commit();
  heldLists_.clear();
  for (const auto& [list, progress] : heldProgress_) ShowProgress(list, progress);
  heldProgress_.clear();
}

bool QtWindowOps::PostDisplay(const DisplayTicket& ticket, std::function<void(WindowOps&)> edits) {
  // A display whose ticket is no longer current is dropped and reported as false.
  if (closing_ || !IsCurrent(ticket)) return false;
  QObject* receiver = receiver_.data();
  if (receiver == nullptr) return false;
  if (QThread::currentThread() == receiver->thread()) return ApplyDisplay(ticket, edits);
  bool schedule = false;
  {
    std::lock_guard lock(postedMutex_);
    // Only a post into an empty queue schedules RunPosted: three posts before it runs are applied
    // by one run, in one step.
    schedule = posted_.empty();
    posted_.push_back(PostedStep{ticket, std::move(edits)});
  }
  // Posted events to one thread run in posting order, so the run comes before any step this
  // thread applies later (OnGui posts to the same receiver).
  if (schedule)
    QMetaObject::invokeMethod(
        receiver, [this] { RunPosted(); }, Qt::QueuedConnection);
  return true;
}

void QtWindowOps::RunPosted() {
  std::vector<PostedStep> steps;
  {
    std::lock_guard lock(postedMutex_);
    // The queue is taken under the lock and applied without it, so workers may post meanwhile;
    // their posts find it empty and schedule a new run.
    steps.swap(posted_);
  }
  // The whole batch is one step: one commit per list and one scroll per box.
  ++stepDepth_;
  for (const PostedStep& step : steps) ApplyDisplay(step.ticket, step.edits);
  if (--stepDepth_ == 0) EndStep();
}

bool QtWindowOps::JoinStep(const RichBox& box) {
  // Outside a step it returns false; inside, each box gets one edit block, opened on its first
  // edit and ended by CloseEdits.
  if (stepDepth_ == 0) return false;
  for (const OpenEdit& open : openEdits_) {
    if (open.box == box.View()) return true;
  }
  openEdits_.push_back(OpenEdit{box.View(), QTextCursor(box.Document())});
  openEdits_.back().cursor.beginEditBlock();
  return true;
}

void QtWindowOps::CloseEdits(QAbstractScrollArea* box) {
  for (auto it = openEdits_.begin(); it != openEdits_.end();) {
    // A null box ends every open edit; otherwise only that box's.
    if (box != nullptr && it->box != box) {
      ++it;
      continue;
    }
    it->cursor.endEditBlock();
    // A box whose text was replaced during the step returns to its kept position; any other
    // scrolls to the end.
    if (auto kept = keptScroll_.find(it->box); kept != keptScroll_.end()) {
      it->box->verticalScrollBar()->setValue(kept->second);
    } else {
      ScrollToEnd(it->box);
    }
    it = openEdits_.erase(it);
  }
}

void QtWindowOps::ReportProgress(Control list, int done, int total, ListFill fill) {
  OnGui([&] {
    const FillProgress progress{done, total, fill};
    // Inside a step only the latest report per list is kept and shown at EndStep.
    if (stepDepth_ > 0)
      heldProgress_[list] = progress;
    else
      ShowProgress(list, progress);
  });
}

std::optional<QtWindowOps::FillProgress> QtWindowOps::Filling(Control list) const {
  auto it = fills_.find(list);
  if (it == fills_.end()) return std::nullopt;
  return it->second;
}

void QtWindowOps::SetProgressObserver(
    std::function<void(Control, std::optional<FillProgress>)> observer) {
  progressObserver_ = std::move(observer);
}

void QtWindowOps::ShowProgress(Control list, std::optional<FillProgress> progress) {
  // done reaching total counts as ended: 100 of 100 removes the entry and reports nullopt, as 0 of
  // 0 does.
  if (progress && progress->done >= progress->total) progress.reset();
  if (progress) {
    fills_[list] = *progress;
  } else if (fills_.erase(list) == 0) {
    return;  // no fill was under way: nothing changes
  }
  if (progressObserver_) progressObserver_(list, progress);
}

}  // namespace tenlevel
