#pragma once
// Two things a report list does for its reader. Its columns always fill the visible width in the
// form's proportions, so no scroll bar covers a column and no horizontal bar hides a row; a column
// whose title or widest cell so far would not fit takes the room it needs from columns that have
// room to spare. And a
// refill (the list emptied and filled again, as a refresh does) keeps the reader's place: the
// scroll position comes back as the rows arrive, and the selected row stays selected when a row
// with the same content comes back, wherever it lands.

#include <QHash>
#include <QObject>
#include <QStringList>
#include <vector>

class QFontMetrics;
class QTreeView;

namespace tenlevel {

class ListUpkeep : public QObject {
 public:
  // Looks after `view` (its model already set): `formWidths` are the columns' widths in the form
  // (0 keeps a column hidden); `keyColumns` are the columns that identify a row's record (a
  // column whose text may change between two replies of the same record is left out). Owned by
  // the view. GUI thread.
  ListUpkeep(QTreeView* view, std::vector<int> formWidths, std::vector<int> keyColumns);

  // The room a cell's text needs beyond its own advance: the view's margins on both sides.
  static int CellPadding(const QTreeView* view);
  // The same for a column title in the header.
  static int TitlePadding(const QTreeView* view);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitColumns();
  // Notes the widths the cells of rows `first`..`last` need; refits (once) when a column needs
  // more than before.
  void Measure(int first, int last);
  // The advance of `text` in the view's font, remembered: a fill repeats most of its texts.
  int TextWidth(const QFontMetrics& metrics, const QString& text);
  void Forget();
  void Remember();
  void RowChanged(int row);
  void RangeChanged(int maximum);

  QTreeView* view_;
  QWidget* viewport_;  // the view's, kept: see eventFilter
  std::vector<int> formWidths_;
  std::vector<int> keyColumns_;
  std::vector<int> needed_;     // per column: the widest title or cell seen, padding included
  QHash<QString, int> widths_;  // see TextWidth; emptied when the font changes
  QStringList wantedKey_;       // the key of the row to select again; empty when none
  int wantedScroll_ = -1;       // the scroll position to come back to; -1 when none
  bool restoring_ = false;      // a scroll change is ours, not the reader's
};

}  // namespace tenlevel
