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

  // Deletes every row, held ones included (the row colours are the registry's to drop).
  void Clear();
  // Appends an empty row and returns its index. The row is held: views see it (with the cells set
  // meanwhile) only at the next Commit, so a display of thousands of rows is one insertion.
  int AppendRow();
  // Shows the held rows to the views, as one insertion; nothing when none is held.
  void Commit();
  // Sets one cell of a shown or held row; out-of-range cells are ignored.
  void SetCell(int row, int column, const QString& text);
  // Paints rows in the colours registered in `table` (shared with the registry; may be null).
  void SetColourTable(std::shared_ptr<const RowColourTable> table);
  // Repaints `row` after its registered colours changed; rows the list lacks are ignored.
  void RowColoursChanged(int row);
  // The column titles.
  const QStringList& Titles() const { return titles_; }

 private:
  QStringList titles_;
  std::vector<QStringList> rows_;  // the shown rows
  std::vector<QStringList> held_;  // appended after them, not yet shown
  std::shared_ptr<const RowColourTable> colours_;
};

}  // namespace tenlevel
