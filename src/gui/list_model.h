#pragma once
// The rows of one report list view, with per-row text and background colours.

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <unordered_map>
#include <vector>

namespace tenlevel {

class ListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // `titles` are the column titles; column 0 is left-aligned, the others centred.
  explicit ListModel(QStringList titles, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Deletes every row and every row colour.
  void Clear();
  // Appends an empty row; returns its index.
  int AppendRow();
  // Sets one cell; out-of-range cells are ignored.
  void SetCell(int row, int column, const QString& text);
  // Sets the colours of a row; they hold until Clear. Lookup while painting is O(1).
  void SetRowColours(int row, QColor text, QColor background);
  // True once any row colour has been set since the last Clear.
  bool HasRowColours() const { return !colours_.empty(); }
  // The column titles.
  const QStringList& Titles() const { return titles_; }

 private:
  QStringList titles_;
  std::vector<QStringList> rows_;
  std::unordered_map<int, std::pair<QColor, QColor>> colours_;
};

}  // namespace tenlevel
