#include "gui/list_model.h"

#include "app/row_colours.h"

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
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  switch (role) {
    case Qt::DisplayRole:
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
  endResetModel();
}

int ListModel::AppendRow() {
  int row = static_cast<int>(rows_.size());
  beginInsertRows({}, row, row);
  QStringList cells;
  for (int i = 0; i < titles_.size(); ++i) cells.append(QString());
  rows_.push_back(std::move(cells));
  endInsertRows();
  return row;
}

void ListModel::SetCell(int row, int column, const QString& text) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= titles_.size()) {
    return;
  }
  rows_[row][column] = text;
  emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

void ListModel::SetColourTable(std::shared_ptr<const RowColourTable> table) {
  colours_ = std::move(table);
}

void ListModel::RowColoursChanged(int row) {
  if (row >= 0 && row < static_cast<int>(rows_.size())) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1),
                     {Qt::ForegroundRole, Qt::BackgroundRole});
  }
}

}  // namespace tenlevel
