#pragma once
// The rows of the watchlist: the user's codes in the user's order (or sorted by a column), each
// with the values of its last quote, coloured by direction (red up and green down, or swapped),
// a cell flashing briefly when a refresh changes the price, and grey while the values are stale.

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <array>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace tenlevel {

// What the watchlist keeps: six digits ("510300"), or a symbol with its market prefix that the
// market table lists ("sh000001", "bj920371"), which names an index the bare code cannot. Pure.
bool IsWatchlistCode(const QString& text);

// One row's values, ready to show. Texts are UTF-8.
struct WatchValues {
  // As the quote table's row (QuoteState); only kOk rows carry a traded price.
  enum class State { kOk, kNoData, kNotTraded, kSuspended, kDelisted };
  State state = State::kOk;
  QString name, price, change, percent, volume, amount, bid, ask, time;
  int direction = 0;                 // +1 up, -1 down, 0 unchanged (against the previous close)
  double priceValue = 0;             // what a flash compares
  std::array<double, 10> sortKey{};  // numeric columns sort by these
};

class WatchlistModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kCode, kName, kPrice, kChange, kPercent, kVolume, kAmount, kBid, kAsk, kTime };
  static constexpr int kColumns = 10;

  explicit WatchlistModel(QObject* parent = nullptr);

  // The codes in the user's order (not the sorted order). GUI thread, as every call here.
  QStringList Codes() const;
  // Appends `code` unless it is listed already; true when it was added.
  bool Add(const QString& code);
  // Removes the rows with these indices (any order).
  void Remove(std::vector<int> rows);
  // The code of a row; "" out of range.
  QString CodeAt(int row) const;

  // One refresh: new values for the codes of `values`, and the codes of `stale` (whose refresh
  // failed) marked stale until their next values; rows of other codes keep theirs. A price that
  // changed flashes. The view hears of it once and a sorted list is sorted once, however many
  // rows changed. The values are taken, not copied: `values` is left holding what the rows held
  // before (or nothing), so that the caller's thread, not the window's, frees them.
  void Refresh(std::vector<std::pair<QString, WatchValues>>& values,
               const std::vector<QString>& stale);
  // Swaps the colours of up and down.
  void SetRedMeansDown(bool swapped);
  bool RedMeansDown() const { return redMeansDown_; }
  // True while the row's values are stale.
  bool Stale(int row) const;
  // True while the row's cell flashes.
  bool Flashing(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Sorts by `column`; a refresh keeps the order. A column below 0, or a drag back into the
  // user's order, ends it: the rows stand in the user's order again.
  void sort(int column, Qt::SortOrder order) override;
  int SortColumn() const { return sortColumn_; }  // -1: the user's order
  Qt::SortOrder SortOrder() const { return sortOrder_; }

  // Dragging rows reorders the list (the user's order).
  Qt::DropActions supportedDropActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 signals:
  // The user's order or the list changed (to be remembered).
  void CodesChanged();
  // Up and down swapped their colours.
  void RedMeansDownChanged(bool swapped);

 private:
  struct Entry {
    QString code;
    std::optional<WatchValues> values;
    bool stale = false;
    int flash = 0;  // +1 or -1 while flashing
    std::chrono::steady_clock::time_point flashEnds{};
  };
  void Resort();
  // Puts the rows back in the user's order.
  void Unsort();
  // Shows the rows in the order of `ordered` (the same entries), keeping the view's selection
  // and current row on their codes.
  void Reorder(std::vector<Entry> ordered);
  void EndFlashes();
  // The shown row of every code.
  QHash<QString, int> RowsByCode() const;

  std::vector<Entry> entries_;  // shown order
  QStringList userOrder_;       // the user's order of the codes
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  bool redMeansDown_ = false;
  QTimer flashTimer_;
};

}  // namespace tenlevel
