/*
 * Table model whose rows are string lists. AppendRow holds new rows back until Commit announces
 * them as one insertion. rowCount and data see only shown rows, while SetCell writes either kind.
 * Foreground and background come from an optional shared colour table, looked up on every request.
 */
#include "gui/list_model.h"

#include <iterator>

#include "window/row_colours.h"

namespace tenlevel {

ListModel::ListModel(QStringList titles, QObject* parent)
    : QAbstractTableModel(parent), titles_(std::move(titles)) {}

int ListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  // Held rows lie past rows_.size() and are never served, so views see only rows that Commit has
  // announced.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  switch (role) {
    case Qt::DisplayRole:
      // value() gives an empty string for a column the row lacks.
      return rows_[index.row()].value(index.column());
    case Qt::TextAlignmentRole:
      return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
      if (!colours_) return {};
      auto colours = colours_->Find(index.row());
      if (!colours) return {};
      Colour colour = role == Qt::ForegroundRole ? colours->text : colours->background;
      if (colour == kAutoColour) return {};
      // Red sits in the low byte, then green, then blue: 0x0000FF gives red 255, green 0, blue 0.
      return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    }
    default:
      return {};
  }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size()) return {};
  if (role == Qt::DisplayRole) return titles_[section];
  if (role == Qt::TextAlignmentRole) return int(section == 0 ? Qt::AlignLeft : Qt::AlignCenter);
  return {};
}

void ListModel::Clear() {
  beginResetModel();
  rows_.clear();
  held_.clear();
  endResetModel();
}

int ListModel::AppendRow() {
  QStringList cells;
  cells.resize(titles_.size());
  held_.push_back(std::move(cells));
  // Held rows are numbered after the shown ones: with 5 shown and 2 already held, the new row is
  // 7.
  return static_cast<int>(rows_.size() + held_.size()) - 1;
}

void ListModel::Commit() {
  if (held_.empty()) return;
  const int first = static_cast<int>(rows_.size());
  // The range follows the shown rows: 5 shown and 3 held announce rows 5 to 7.
  beginInsertRows({}, first, first + static_cast<int>(held_.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(held_.begin()),
               std::make_move_iterator(held_.end()));
  held_.clear();
  endInsertRows();
}

void ListModel::SetCell(int row, int column, const QString& text) {
  const int shown = static_cast<int>(rows_.size());
  if (row < 0 || row >= shown + static_cast<int>(held_.size()) || column < 0 ||
      column >= titles_.size()) {
    return;
  }
  if (row >= shown) {
    // No signal is sent, because views learn of held rows, with their cells, at Commit.
    held_[row - shown][column] = text;
    return;
  }
  rows_[row][column] = text;
  emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

void ListModel::SetColourTable(std::shared_ptr<const RowColourTable> table) {
  colours_ = std::move(table);
}

void ListModel::RowColoursChanged(int row) {
  // Held rows are skipped; their colours are read when Commit makes them visible.
  if (row >= 0 && row < static_cast<int>(rows_.size())) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1),
                     {Qt::ForegroundRole, Qt::BackgroundRole});
  }
}

}  // namespace tenlevel
