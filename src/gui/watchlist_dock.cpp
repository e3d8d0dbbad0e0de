#include "gui/watchlist_dock.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTime>
#include <algorithm>

#include "gui/control_factory.h"
#include "gui/dialogs.h"
#include "gui/qt_window_ops.h"
#include "gui/record_toggle.h"
#include "gui/status_line.h"
#include "gui/watchlist_model.h"
#include "gui/window_state.h"
#include "queries/service_log.h"
#include "quote/public_quote.h"
#include "quote/quote_fetch.h"
#include "text/gbk.h"

namespace tenlevel {
namespace {

// The value of a field, 0 when it is no number (QuoteNumber, independent of the locale, which Qt
// sets from the environment).
double Number(const std::string& field) { return QuoteNumber(field).value_or(0); }

// What a quote row shows in the watchlist.
WatchValues ValuesOf(const QuoteRow& row) {
  WatchValues values;
  values.state = row.state == QuoteState::kNoData      ? WatchValues::State::kNoData
                 : row.state == QuoteState::kNotTraded ? WatchValues::State::kNotTraded
                 : row.state == QuoteState::kSuspended ? WatchValues::State::kSuspended
                 : row.state == QuoteState::kDelisted  ? WatchValues::State::kDelisted
                                                       : WatchValues::State::kOk;
  const auto cells = QuoteTableCells(row);
  QString* texts[] = {nullptr,         &values.name,   &values.price,  &values.change,
                      &values.percent, &values.volume, &values.amount, &values.bid,
                      &values.ask,     &values.time};
  for (size_t i = 1; i < cells.size(); ++i) *texts[i] = FromGbk(cells[i]);
  const QuoteDirection direction = DirectionOf(row);
  values.direction = direction == QuoteDirection::kUp     ? 1
                     : direction == QuoteDirection::kDown ? -1
                                                          : 0;
  values.priceValue = Number(row.fields[kQuotePrice]);
  const auto change = ChangeOf(row);
  values.sortKey = {0,
                    0,
                    values.priceValue,
                    change ? change->change : 0,
                    change ? change->percent : 0,
                    static_cast<double>(VolumeLots(row).value_or(0)),
                    Number(row.fields[kQuoteAmount]),
                    Number(row.fields[kQuoteBuy1Price]),
                    Number(row.fields[kQuoteSell1Price]),
                    0};
  return values;
}

// The widest text each column shows, besides its title: a symbol, a fund's name, prices in the
// thousands (a fund's three decimals stay below that), a limit move, an index's volume in lots
// and its amount, the time.
const char* const kWidest[WatchlistModel::kColumns] = {
    "sh000001",  "沪深300ETF", "1888.88", "+188.88", "+20.00%",
    "888888888", "8888.88亿",  "1888.88", "1888.88", "15:00:00"};

// Sizes the columns of `view` for kWidest and their titles (with room for the sort mark); returns
// their total width.
int SizeColumns(QTableView* view) {
  QHeaderView* header = view->horizontalHeader();
  const QFontMetrics cells(view->font());
  const QFontMetrics titles(header->font());
  const int cellPadding =
      2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 4;
  const int titlePadding =
      2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
      view->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 2;
  header->setSectionResizeMode(QHeaderView::Interactive);
  int total = 0;
  for (int column = 0; column < WatchlistModel::kColumns; ++column) {
    const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
    const int width =
        std::max(cells.horizontalAdvance(QString::fromUtf8(kWidest[column])) + cellPadding,
                 titles.horizontalAdvance(title) + titlePadding);
    header->resizeSection(column, width);
    total += width;
  }
  return total;
}

QString ClockNow() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

// What the status strip says of a fetch that did not wholly succeed: the refusal, or the first
// failed batch with the endpoint it went to; "" when every batch answered.
QString FailureOf(const QuoteFetch& fetch) {
  if (!fetch.refusal.empty()) return FromGbk(fetch.refusal);
  for (const QuoteBatch& batch : fetch.batches) {
    if (!batch.failure.empty()) {
      const std::string shown = ShownServiceUrl(batch.url);
      return FromGbk(batch.failure) + QStringLiteral("，") +
             FromGbk(shown.substr(0, shown.find("list=")));
    }
  }
  return {};
}

}  // namespace

WatchlistDock::WatchlistDock(QMainWindow* window, QtWindowOps& ops, const Settings& settings,
                             WindowState& state, StatusLine* status)
    : QDockWidget(QStringLiteral("自选股"), window),
      ops_(ops),
      settings_(settings),
      state_(state),
      status_(status),
      model_(new WatchlistModel(this)),
      view_(new QTableView(this)) {
  setObjectName(QStringLiteral("watchlist"));
  view_->setObjectName(QStringLiteral("watchlistView"));
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSortingEnabled(false);  // the model sorts on a header click, see below
  view_->horizontalHeader()->setSectionsClickable(true);
  view_->horizontalHeader()->setSortIndicatorShown(true);
  view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Tab moves on to the next control, not to the next cell: the list must not hold the focus.
  view_->setTabKeyNavigation(false);
  // Columns as wide as the widest text each can hold (never measured from the rows: that held
  // the window thread for tens of milliseconds a refresh); the last one takes what is left.
  columnsWidth_ = SizeColumns(view_);
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
  view_->setDragDropMode(QAbstractItemView::InternalMove);
  view_->setDragDropOverwriteMode(false);
  view_->setDefaultDropAction(Qt::MoveAction);
  setWidget(view_);
  window->addDockWidget(Qt::RightDockWidgetArea, this);
  hide();

  for (const QString& code : state_.Watchlist()) model_->Add(code);
  model_->SetRedMeansDown(state_.RedMeansDown());
  connect(model_, &WatchlistModel::CodesChanged, this, [this] {
    state_.SetWatchlist(model_->Codes());
    if (model_->SortColumn() < 0)
      view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  });
  // A click on a title sorts by that column, rising; a second click, falling; a third brings
  // back the user's order. The header has flipped its own indicator by now: it is set anew.
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    const bool same = model_->SortColumn() == column;
    if (same && model_->SortOrder() == Qt::DescendingOrder) {
      model_->sort(-1, Qt::AscendingOrder);
      view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
      return;
    }
    const Qt::SortOrder order = same ? Qt::DescendingOrder : Qt::AscendingOrder;
    model_->sort(column, order);
    view_->horizontalHeader()->setSortIndicator(column, order);
  });

  // Keys and menus.
  QAction* toggle = toggleViewAction();
  toggle->setShortcut(QKeySequence(Qt::Key_F9));
  window->addAction(toggle);
  // The action toggles before the dock is visible: the refresh waits for the dock's own signal.
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible) RefreshNow();
  });
  auto* code = qobject_cast<QLineEdit*>(ops.Widget(Control::编辑框2));
  auto addTyped = [this, code] { AddCode(code->text().trimmed()); };
  auto* add = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), window);
  connect(add, &QShortcut::activated, this, addTyped);
  code->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(code, &QLineEdit::customContextMenuRequested, this, [code, addTyped](const QPoint& at) {
    QMenu* menu = code->createStandardContextMenu();
    menu->addSeparator();
    QAction* action = menu->addAction(QStringLiteral("加入自选"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(action, &QAction::triggered, code, addTyped);
    menu->exec(code->mapToGlobal(at));
    delete menu;
  });
  connect(view_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenRow(index.row()); });
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* open = new QShortcut(QKeySequence(key), view_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(open, &QShortcut::activated, this, [this] { OpenRow(view_->currentIndex().row()); });
  }
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* typed = new QAction(QStringLiteral("添加代码…"), view_);
  connect(typed, &QAction::triggered, this, &WatchlistDock::AskForCodes);
  auto* refresh = new QAction(QStringLiteral("刷新"), view_);
  connect(refresh, &QAction::triggered, this, &WatchlistDock::RefreshNow);
  auto* swap = new QAction(QStringLiteral("红跌绿涨"), view_);
  swap->setCheckable(true);
  swap->setChecked(model_->RedMeansDown());
  connect(swap, &QAction::toggled, this, [this](bool swapped) {
    model_->SetRedMeansDown(swapped);
    state_.SetRedMeansDown(swapped);
  });
  auto* drop = new QAction(QStringLiteral("删除"), view_);
  drop->setShortcut(QKeySequence::Delete);
  drop->setShortcutContext(Qt::WidgetShortcut);  // Delete elsewhere in the window is not ours
  connect(drop, &QAction::triggered, this, &WatchlistDock::RemoveSelected);
  auto* record = new QAction(QStringLiteral("录制"), view_);
  record->setObjectName(QStringLiteral("record"));
  new RecordToggle(record, model_, ops, settings_, status_);
  view_->addActions({typed, refresh, swap, drop, record});

  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &WatchlistDock::RefreshNow);
}

int WatchlistDock::PreferredWidth() const {
  const int scrollBar = view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
  const int margins = isVisible() ? width() - view_->width() : 0;
  return columnsWidth_ + scrollBar + 2 * view_->frameWidth() + margins;
}

void WatchlistDock::AddCode(const QString& code) {
  if (!IsWatchlistCode(code)) return;
  model_->Add(code);
  show();
  raise();
  RefreshNow();
}

void WatchlistDock::SetInterval(std::chrono::milliseconds interval) {
  interval_ = interval;
  Schedule();
}

void WatchlistDock::Schedule() {
  timer_.stop();
  if (interval_.count() > 0 && !running_) timer_.start(interval_);
}

void WatchlistDock::RefreshNow() {
  if (running_) {
    again_ = true;
    return;
  }
  // Nothing to show, or nobody to show it to: the next tick looks again.
  if (model_->rowCount() == 0 || isHidden() || window()->isMinimized()) {
    Schedule();
    return;
  }
  running_ = true;
  timer_.stop();
  std::vector<std::string> codes;
  for (const QString& code : model_->Codes()) codes.push_back(code.toStdString());
  const auto started = std::chrono::steady_clock::now();
  ops_.StartWorker([this, &ops = ops_, codes, settings = settings_, started] {
    QuoteFetch fetch = FetchQuoteRows(codes, settings);
    // The rows' texts are made here, off the window thread; the window only takes them in.
    WatchUpdate update;
    for (const QuoteRow& row : fetch.rows) {
      const QString code = QString::fromStdString(row.code);
      if (row.state == QuoteState::kFailed) {
        update.stale.push_back(code);
      } else {
        update.values.emplace_back(code, ValuesOf(row));
        if (!row.fields[kQuoteName].empty())
          update.names.emplace_back(row.code, row.fields[kQuoteName]);
      }
    }
    update.failure = FailureOf(fetch);
    // The dock lives as long as the window; Apply runs nothing once the window closes.
    ops.Apply([&](WindowOps&) { Apply(update, started); });
  });
}

void WatchlistDock::Apply(WatchUpdate& update, std::chrono::steady_clock::time_point started) {
  running_ = false;
  model_->Refresh(update.values, update.stale);
  if (nameListener_ && !update.names.empty()) nameListener_(update.names);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  status_->ShowWatchlist(
      update.failure.isEmpty()
          ? QStringLiteral("自选 %1 用时%2毫秒").arg(ClockNow()).arg(took.count())
          : QStringLiteral("自选 %1 失败：%2").arg(ClockNow(), update.failure),
      !update.failure.isEmpty());
  if (again_) {
    again_ = false;
    RefreshNow();
    return;
  }
  Schedule();
}

void WatchlistDock::AskForCodes() {
  QString text;
  if (!AskText(
          this, QStringLiteral("添加代码"),
          QStringLiteral("代码或带市场前缀的代码（600123、510300、sh000001），以空格或逗号分隔："),
          &text)) {
    return;
  }
  static const QRegularExpression kSeparators(QStringLiteral("[\\s,，]+"));
  for (const QString& entry : text.split(kSeparators, Qt::SkipEmptyParts)) AddCode(entry);
}

void WatchlistDock::OpenRow(int row) {
  const QString entry = model_->CodeAt(row);
  // The form's queries know six-digit codes: a symbol opens as its code when the code alone names
  // the same listing ("bj920371"); an index ("sh000001") has nothing to open there.
  const QString code = entry.right(6);
  if (entry.isEmpty() ||
      QuoteListSymbol(code.toStdString()) != QuoteListSymbol(entry.toStdString())) {
    return;
  }
  auto* box = qobject_cast<QLineEdit*>(ops_.Widget(Control::编辑框2));
  box->setText(code);
  emit box->returnPressed();  // as Enter in the box: every opened view follows the code
}

void WatchlistDock::RemoveSelected() {
  std::vector<int> rows;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows())
    rows.push_back(index.row());
  model_->Remove(std::move(rows));
}

}  // namespace tenlevel
