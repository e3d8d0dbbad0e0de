#include "gui/list_upkeep.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <numeric>

namespace tenlevel {

ListUpkeep::ListUpkeep(QTreeView* view, std::vector<int> formWidths, std::vector<int> keyColumns)
    : QObject(view),
      view_(view),
      viewport_(view->viewport()),
      formWidths_(std::move(formWidths)),
      keyColumns_(std::move(keyColumns)) {
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->header()->setSectionResizeMode(QHeaderView::Fixed);
  viewport_->installEventFilter(this);
  QAbstractItemModel* model = view->model();
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &ListUpkeep::Remember);
  // Emptying the list moves it to the top; that move is not the reader's.
  connect(model, &QAbstractItemModel::modelReset, this, [this] { restoring_ = false; });
  connect(model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            Measure(from.row(), to.row());
            for (int row = from.row(); row <= to.row(); ++row) RowChanged(row);
          });
  // Rows arrive with their cells (ListModel::Commit), thousands at a time.
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            Measure(first, last);
            for (int row = first; row <= last && !wantedKey_.isEmpty(); ++row) RowChanged(row);
          });
  QScrollBar* bar = view->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this,
          [this](int, int maximum) { RangeChanged(maximum); });
  // The reader moving the list takes over from the position being restored.
  connect(bar, &QScrollBar::valueChanged, this, [this] {
    if (!restoring_) wantedScroll_ = -1;
  });
  const QFontMetrics titleMetrics(view->header()->font());
  needed_.resize(formWidths_.size());
  for (int i = 0; i < static_cast<int>(needed_.size()); ++i) {
    QString title = model->headerData(i, Qt::Horizontal).toString();
    needed_[i] = titleMetrics.horizontalAdvance(title) + TitlePadding(view);
  }
  FitColumns();
}

bool ListUpkeep::eventFilter(QObject* watched, QEvent* event) {
  // Compared with the pointer kept at the start: while the view is being destroyed it is no longer
  // a scroll area, so asking it for its viewport here would be a call on a dead object.
  if (watched == viewport_ && event->type() == QEvent::Resize) FitColumns();
  if (watched == viewport_ && event->type() == QEvent::FontChange) widths_.clear();
  return false;
}

int ListUpkeep::CellPadding(const QTreeView* view) {
  return 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 4;
}

int ListUpkeep::TitlePadding(const QTreeView* view) {
  return 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view->header()) + 4;
}

void ListUpkeep::FitColumns() {
  const int count = static_cast<int>(formWidths_.size());
  const int total = std::accumulate(formWidths_.begin(), formWidths_.end(), 0);
  const int room = view_->viewport()->width();
  if (total <= 0 || room <= 0) return;
  std::vector<int> widths(count);
  int deficit = 0, surplus = 0, lastShown = -1;
  for (int i = 0; i < count; ++i) {
    if (formWidths_[i] <= 0) continue;
    lastShown = i;
    widths[i] = formWidths_[i] * room / total;
    deficit += std::max(0, needed_[i] - widths[i]);
    surplus += std::max(0, widths[i] - needed_[i]);
  }
  // Columns short of room take it from those with room to spare, in proportion to their spare.
  const int moved = std::min(deficit, surplus);
  for (int i = 0; moved > 0 && i < count; ++i) {
    if (formWidths_[i] <= 0) continue;
    const int spare = std::max(0, widths[i] - needed_[i]);
    const int shortBy = std::max(0, needed_[i] - widths[i]);
    const int take = spare * moved / surplus;
    const int give = shortBy * moved / deficit;
    widths[i] += give - take;
  }
  int used = 0;
  for (int i = 0; i < count; ++i) {
    // The last shown column takes what rounding left over, so the columns fill the width exactly.
    const int width = i == lastShown ? room - used : widths[i];
    view_->setColumnWidth(i, width);
    used += width;
  }
}

void ListUpkeep::Measure(int first, int last) {
  const QFontMetrics metrics(view_->font());
  const int padding = CellPadding(view_);
  const QAbstractItemModel* model = view_->model();
  bool grew = false;
  for (int i = 0; i < static_cast<int>(needed_.size()); ++i) {
    if (formWidths_[i] <= 0) continue;
    for (int row = first; row <= last; ++row) {
      const int need = TextWidth(metrics, model->index(row, i).data().toString()) + padding;
      if (need > needed_[i]) {
        needed_[i] = need;
        grew = true;
      }
    }
  }
  if (grew) FitColumns();
}

int ListUpkeep::TextWidth(const QFontMetrics& metrics, const QString& text) {
  constexpr qsizetype kMostRemembered = 16384;
  if (auto it = widths_.constFind(text); it != widths_.cend()) return *it;
  if (widths_.size() >= kMostRemembered) widths_.clear();
  const int width = metrics.horizontalAdvance(text);
  widths_.insert(text, width);
  return width;
}

void ListUpkeep::Remember() {
  QModelIndex current = view_->selectionModel()->currentIndex();
  wantedKey_.clear();
  if (current.isValid() && view_->selectionModel()->isRowSelected(current.row(), {})) {
    for (int column : keyColumns_) {
      wantedKey_ << view_->model()->index(current.row(), column).data().toString();
    }
  }
  wantedScroll_ = view_->verticalScrollBar()->value();
  if (wantedScroll_ == 0) wantedScroll_ = -1;
  restoring_ = true;
}

void ListUpkeep::RowChanged(int row) {
  if (wantedKey_.isEmpty()) return;
  QAbstractItemModel* model = view_->model();
  for (int i = 0; i < static_cast<int>(keyColumns_.size()); ++i) {
    if (model->index(row, keyColumns_[i]).data().toString() != wantedKey_[i]) return;
  }
  wantedKey_.clear();
  // Selecting would scroll the row into view; the reader's place is the scroll position.
  QScrollBar* bar = view_->verticalScrollBar();
  restoring_ = true;
  const int keep = bar->value();
  view_->selectionModel()->setCurrentIndex(
      model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  bar->setValue(keep);
  restoring_ = false;
}

void ListUpkeep::RangeChanged(int maximum) {
  if (wantedScroll_ < 0) return;
  restoring_ = true;
  view_->verticalScrollBar()->setValue(std::min(wantedScroll_, maximum));
  restoring_ = false;
  if (maximum >= wantedScroll_) wantedScroll_ = -1;
}

}  // namespace tenlevel
