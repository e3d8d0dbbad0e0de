#pragma once
// The rows of one report list view. Per-row text and background colours come from the list's
// table in the RowColourRegistry, looked up as each row is painted.

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <memory>
#include <vector>

namespace tenlevel {

// Not included here: moc cannot read the window operations' UTF-8 control names.
class RowColourTable;

class ListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // `titles` are the column titles; column 0 is left-aligned, the others centred.
  explicit ListModel(QStringList titles, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Deletes every row (the row colours are the registry's to drop).
  void Clear();
  // Appends an empty row; returns its index.
  int AppendRow();
  // Sets one cell; out-of-range cells are ignored.
  void SetCell(int row, int column, const QString& text);
  // Paints rows in the colours registered in `table` (shared with the registry; may be null).
  void SetColourTable(std::shared_ptr<const RowColourTable> table);
  // Repaints `row` after its registered colours changed; rows the list lacks are ignored.
  void RowColoursChanged(int row);
  // The column titles.
  const QStringList& Titles() const { return titles_; }

 private:
  QStringList titles_;
  std::vector<QStringList> rows_;
  std::shared_ptr<const RowColourTable> colours_;
};

}  // namespace tenlevel
