/*
 * Keeps the watchlist rows in two orders at once: entries_ holds the shown order with each code's
 * values, and userOrder_ holds only the codes as the user arranged them. Add, Remove and a drop
 * change both orders and emit CodesChanged. Refresh swaps in new values, sets flashes and stale
 * marks, then sorts again when a sort column is set. sort, Resort and Unsort build a new entries_
 * and pass it to Reorder, which moves persistent indexes by code so the selection follows its
 * rows. A single-shot timer ends each flash and restarts itself for the next one still running.
 */
#include "gui/watchlist_model.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>
#include <string_view>

#include "quote/public_quote.h"

namespace tenlevel {
namespace {

// How long a changed price cell keeps its tint; EndFlashes clears it once flashEnds has passed.
constexpr auto kFlashTime = std::chrono::milliseconds(700);
// The private drag format: the dragged codes joined by commas, and only dropMimeData reads it.
const QString kMime = QStringLiteral("application/x-tenlevel-watch-rows");
const QColor kRed(0xD0, 0x10, 0x10);
const QColor kGreen(0x00, 0x88, 0x30);
const QColor kStale(0x98, 0x98, 0x98);

// Indexed by Column, so its order and size must match the enum and kColumns.
const char* const kTitles[WatchlistModel::kColumns] = {
    "代码", "名称", "现价", "涨跌", "涨跌幅", "成交量(手)", "成交额", "买一", "卖一", "时间"};

}  // namespace

// A text counts as a code when QuoteListSymbol gives a non-empty symbol for its Latin-1 bytes.
bool IsWatchlistCode(const QString& text) {
  const QByteArray ascii = text.toLatin1();
  return !QuoteListSymbol(std::string_view(ascii.constData(), static_cast<size_t>(ascii.size())))
              .empty();
}

WatchlistModel::WatchlistModel(QObject* parent) : QAbstractTableModel(parent) {
  flashTimer_.setSingleShot(true);
  connect(&flashTimer_, &QTimer::timeout, this, &WatchlistModel::EndFlashes);
}

QStringList WatchlistModel::Codes() const { return userOrder_; }

QString WatchlistModel::CodeAt(int row) const {
  return row >= 0 && row < static_cast<int>(entries_.size()) ? entries_[row].code : QString();
}

// A duplicate is refused by checking userOrder_, which holds the same codes as entries_. The row
// is appended last, and Resort then moves it into place if a column sort is active.
bool WatchlistModel::Add(const QString& code) {
  if (userOrder_.contains(code)) return false;
  const int row = static_cast<int>(entries_.size());
  beginInsertRows({}, row, row);
  Entry entry;
  entry.code = code;
  entries_.push_back(std::move(entry));
  userOrder_ << code;
  endInsertRows();
  Resort();
  emit CodesChanged();
  return true;
}

// Rows go from the highest index down, so each erase leaves the lower indices valid. For example,
// {1,3,3} becomes {3,1}, and row 3 is removed before row 1. Indices out of range are skipped.
void WatchlistModel::Remove(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end(), std::greater<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  bool removed = false;
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(entries_.size())) continue;
    beginRemoveRows({}, row, row);
    userOrder_.removeAll(entries_[row].code);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
    removed = true;
  }
  if (removed) emit CodesChanged();
}

// Callers build this map again after any reorder, because the rows it records no longer hold after
// one.
QHash<QString, int> WatchlistModel::RowsByCode() const {
  QHash<QString, int> rows;
  rows.reserve(static_cast<qsizetype>(entries_.size()));
  for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
    rows.insert(entries_[row].code, row);
  }
  return rows;
}

void WatchlistModel::Refresh(std::vector<std::pair<QString, WatchValues>>& values,
                             const std::vector<QString>& stale) {
  // first and last collect the span of changed rows, so one dataChanged covers them all. For
  // example, if rows 2 and 7 change, one signal covers rows 2 to 7 across every column.
  const QHash<QString, int> rows = RowsByCode();
  int first = rowCount(), last = -1;
  auto changed = [&](int row) {
    first = std::min(first, row);
    last = std::max(last, row);
  };
  for (auto& [code, update] : values) {
    const auto found = rows.constFind(code);
    if (found == rows.cend()) continue;
    Entry& entry = entries_[*found];
    // A flash needs both the old and the new values to be kOk. For example, going from 10.00 to
    // 10.05 sets flash to +1 for 700 ms. The timer starts only when it is idle, because EndFlashes
    // schedules itself again for ends still to come.
    const bool comparable = entry.values && entry.values->state == WatchValues::State::kOk &&
                            update.state == WatchValues::State::kOk;
    if (comparable && update.priceValue != entry.values->priceValue) {
      entry.flash = update.priceValue > entry.values->priceValue ? 1 : -1;
      entry.flashEnds = std::chrono::steady_clock::now() + kFlashTime;
      if (!flashTimer_.isActive()) flashTimer_.start(kFlashTime);
    }
    // Swapping puts the row's old values into the caller's vector, so they are freed on the
    // caller's side.
    if (entry.values) {
      std::swap(*entry.values, update);
    } else {
      entry.values = std::move(update);
    }
    entry.stale = false;
    changed(*found);
  }
  // A row that never had values stays blank rather than grey. A code listed in both vectors ends
  // up stale, because this loop runs second.
  for (const QString& code : stale) {
    const auto found = rows.constFind(code);
    if (found == rows.cend() || !entries_[*found].values) continue;
    entries_[*found].stale = true;
    changed(*found);
  }
  if (last >= 0) emit dataChanged(index(first, 0), index(last, kColumns - 1));
  // Only new values can change a sort key; stale marks alone leave the order as it is.
  if (sortColumn_ >= 0 && !values.empty()) Resort();
}

bool WatchlistModel::Stale(int row) const {
  return row >= 0 && row < static_cast<int>(entries_.size()) && entries_[row].stale;
}

void WatchlistModel::SetRedMeansDown(bool swapped) {
  redMeansDown_ = swapped;
  emit RedMeansDownChanged(swapped);
  // Every row's colours may swap, so the whole table is repainted.
  if (!entries_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

bool WatchlistModel::Flashing(int row) const {
  return row >= 0 && row < static_cast<int>(entries_.size()) && entries_[row].flash != 0;
}

// Clears each flash whose end has passed and starts the timer again for the earliest end still to
// come. The wait is rounded up so the timer does not fire just before that end and find nothing
// due.
void WatchlistModel::EndFlashes() {
  const auto now = std::chrono::steady_clock::now();
  auto next = std::chrono::steady_clock::time_point::max();
  for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
    Entry& entry = entries_[row];
    if (entry.flash == 0) continue;
    if (entry.flashEnds <= now) {
      entry.flash = 0;
      emit dataChanged(index(row, kPrice), index(row, kPrice), {Qt::BackgroundRole});
    } else {
      next = std::min(next, entry.flashEnds);
    }
  }
  if (next != std::chrono::steady_clock::time_point::max()) {
    flashTimer_.start(std::chrono::ceil<std::chrono::milliseconds>(next - now));
  }
}

int WatchlistModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int WatchlistModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant WatchlistModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Entry& entry = entries_[index.row()];
  const int column = index.column();
  // Code and name are left-aligned, and the numeric columns are right-aligned.
  if (role == Qt::TextAlignmentRole) {
    return column <= kName ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                           : QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  const QColor up = redMeansDown_ ? kGreen : kRed;
  const QColor down = redMeansDown_ ? kRed : kGreen;
  if (role == Qt::BackgroundRole && column == kPrice && entry.flash != 0) {
    QColor flash = entry.flash > 0 ? up : down;
    flash.setAlpha(70);
    return flash;
  }
  // Stale greys every cell of the row before any colour by direction. Otherwise only price, change
  // and percent take the up or down colour.
  if (role == Qt::ForegroundRole) {
    if (entry.stale) return kStale;
    const bool moving = column == kPrice || column == kChange || column == kPercent;
    if (!moving || !entry.values || entry.values->direction == 0) return {};
    return entry.values->direction > 0 ? up : down;
  }
  // The tooltip shows the same text as the cell.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  if (column == kCode) return entry.code;
  if (!entry.values) return {};
  const WatchValues& v = *entry.values;
  // A kNoData row shows its marker in the name column only.
  if (v.state == WatchValues::State::kNoData) {
    return column == kName ? QStringLiteral("无数据") : QVariant();
  }
  switch (column) {
    case kName:
      return v.name;
    case kPrice:
      return v.price;
    case kChange:
      return v.change;
    case kPercent:
      return v.percent;
    case kVolume:
      return v.volume;
    case kAmount:
      return v.amount;
    case kBid:
      return v.bid;
    case kAsk:
      return v.ask;
    case kTime:
      return v.time;
    default:
      return {};
  }
}

QVariant WatchlistModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumns) {
    return {};
  }
  return QString::fromUtf8(kTitles[section]);
}

Qt::ItemFlags WatchlistModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void WatchlistModel::sort(int column, Qt::SortOrder order) {
  // -1 clears the sort, and any lower value is clamped to -1.
  sortColumn_ = std::max(-1, column);
  sortOrder_ = order;
  if (sortColumn_ < 0)
    Unsort();
  else
    Resort();
}

// Looks up each code of userOrder_ in the shown rows, which relies on both orders holding the same
// codes.
void WatchlistModel::Unsort() {
  std::vector<Entry> ordered;
  ordered.reserve(entries_.size());
  const QHash<QString, int> rows = RowsByCode();
  for (const QString& code : userOrder_) ordered.push_back(entries_[rows.value(code)]);
  Reorder(std::move(ordered));
}

// Sorts a copy with stable_sort, so rows with equal keys keep their current relative order. Code,
// name and time compare as text. Other columns compare sortKey, and rows without values or with
// kNoData go after the rest in either direction. For example, sorting prices 10.5, none and 9.2 in
// rising order gives 9.2, 10.5, none.
void WatchlistModel::Resort() {
  if (sortColumn_ < 0 || entries_.size() < 2) return;
  const int column = sortColumn_;
  const bool ascending = sortOrder_ == Qt::AscendingOrder;
  auto key = [column](const Entry& entry) -> std::pair<int, double> {
    if (!entry.values || entry.values->state == WatchValues::State::kNoData) return {1, 0};
    return {0, entry.values->sortKey[column]};
  };
  auto text = [column](const Entry& entry) -> QString {
    if (column == kCode) return entry.code;
    if (!entry.values) return {};
    return column == kName ? entry.values->name : entry.values->time;
  };
  const bool byText = column == kCode || column == kName || column == kTime;
  std::vector<Entry> sorted = entries_;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const Entry& a, const Entry& b) {
    if (byText) return ascending ? text(a) < text(b) : text(b) < text(a);
    auto ka = key(a), kb = key(b);
    if (ka.first != kb.first) return ka.first < kb.first;  // rows without values last
    return ascending ? ka.second < kb.second : kb.second < ka.second;
  });
  Reorder(std::move(sorted));
}

// Notes each persistent index's code before entries_ is replaced, then points the index at that
// code's new row in the same column. The layout signals around the change let views remap their
// selection and current row.
void WatchlistModel::Reorder(std::vector<Entry> ordered) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<QString> oldCodes;
  for (const Entry& entry : entries_) oldCodes.push_back(entry.code);
  entries_ = std::move(ordered);
  const QHash<QString, int> rows = RowsByCode();
  QModelIndexList after;
  for (const QModelIndex& old : before) {
    after << index(rows.value(oldCodes[old.row()]), old.column());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

Qt::DropActions WatchlistModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList WatchlistModel::mimeTypes() const { return {kMime}; }

// Several selected columns of one row still give that row's code only once.
QMimeData* WatchlistModel::mimeData(const QModelIndexList& indexes) const {
  QStringList codes;
  for (const QModelIndex& index : indexes) {
    const QString code = CodeAt(index.row());
    if (!codes.contains(code)) codes << code;
  }
  auto* mime = new QMimeData;
  mime->setData(kMime, codes.join(QChar(',')).toLatin1());
  return mime;
}

bool WatchlistModel::dropMimeData(const QMimeData* mime, Qt::DropAction action, int row, int,
                                  const QModelIndex& parent) {
  if (action != Qt::MoveAction || !mime->hasFormat(kMime)) return false;
  const QStringList moved = QString::fromLatin1(mime->data(kMime)).split(QChar(','));
  // A drop onto a row comes with row -1 and a valid parent, so it lands before that row. A drop on
  // empty space goes to the end.
  if (row < 0) row = parent.isValid() ? parent.row() : rowCount();
  // The drop lands before the row shown at `row`: the user's order takes the shown order, with
  // the moved codes lifted out and put back there.
  const QString before = CodeAt(row);
  QStringList order;
  for (const Entry& entry : entries_) {
    if (!moved.contains(entry.code)) order << entry.code;
  }
  // A drop onto a moved row or past the last row appends the moved codes. For example, if the
  // shown order is A B C D and D is dropped at row 1, the result is A D B C.
  int at = before.isEmpty() || moved.contains(before) ? order.size() : order.indexOf(before);
  for (const QString& code : moved) {
    // Only codes still in the list are put back, so a drag whose codes have since been removed
    // adds no rows.
    if (userOrder_.contains(code)) order.insert(at++, code);
  }
  // The whole order is replaced, so the model resets. Because the shown order becomes the user's
  // order, a sorted list keeps its current order, and sortColumn_ is cleared.
  beginResetModel();
  std::vector<Entry> reordered;
  for (const QString& code : order) {
    for (const Entry& entry : entries_) {
      if (entry.code == code) reordered.push_back(entry);
    }
  }
  entries_ = std::move(reordered);
  userOrder_ = order;
  sortColumn_ = -1;
  endResetModel();
  emit CodesChanged();
  return false;  // the move is done here; the view must not remove the dragged rows again
}

}  // namespace tenlevel
