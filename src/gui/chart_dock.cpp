#include "gui/chart_dock.h"

#include <QAction>
#include <QDateTime>
#include <QMainWindow>
#include <QTabWidget>
#include <utility>

#include "gui/chart_focus.h"
#include "gui/control_factory.h"
#include "gui/day_chart.h"
#include "gui/depth_chart.h"
#include "gui/dialogs.h"
#include "gui/qt_window_ops.h"
#include "market/stock_code.h"
#include "queries/day_trades.h"
#include "quote/quote_fetch.h"
#include "view/book_depth.h"

namespace tenlevel {

ChartDock::ChartDock(QMainWindow* window, QtWindowOps& ops, const Settings& settings)
    : QDockWidget(QStringLiteral("分时·深度"), window),
      ops_(ops),
      settings_(settings),
      tabs_(new QTabWidget(this)),
      day_(new DayChart),
      depth_(new DepthChart),
      known_(std::make_unique<DayTrades>()) {
  setObjectName(QStringLiteral("charts"));
  tabs_->setObjectName(QStringLiteral("chartTabs"));
  tabs_->addTab(day_, QStringLiteral("分时图"));
  tabs_->addTab(depth_, QStringLiteral("深度图"));
  setWidget(tabs_);
  window->addDockWidget(Qt::RightDockWidgetArea, this);
  hide();

  QAction* toggle = toggleViewAction();
  toggle->setShortcut(QKeySequence(Qt::Key_F10));
  window->addAction(toggle);
  // Shown (the action toggles before the dock is visible, so its own signal is the one to follow):
  // the day of the code in the box.
  connect(this, &QDockWidget::visibilityChanged, this, [this, &ops](bool visible) {
    if (visible) Follow(ops.GetControlText(Control::编辑框2));
  });
  for (QWidget* chart : {static_cast<QWidget*>(day_), static_cast<QWidget*>(depth_)}) {
    chart->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* save = new QAction(QStringLiteral("保存为PNG…"), chart);
    connect(save, &QAction::triggered, this, [this] {
      const QString name =
          (tabs_->currentWidget() == day_ ? QStringLiteral("分时图_") : QStringLiteral("深度图_")) +
          FromGbk(code_) + QStringLiteral(".png");
      const QString path =
          AskSavePath(this, QStringLiteral("保存图表"), name, QStringLiteral("PNG 图片 (*.png)"));
      if (!path.isEmpty()) SaveChartPng(path);
    });
    chart->addAction(save);
  }
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Follow(code_); });
}

ChartDock::~ChartDock() = default;

int ChartDock::PreferredWidth() const {
  // A day chart of this width gives each of the session's 241 minutes about a pixel and a half.
  constexpr int kChartWidth = 480;
  return kChartWidth + (isVisible() ? width() - day_->width() : 0);
}

void ChartDock::Show(const QueryReport& report) {
  // The form asks for another code: the charts follow it.
  if (report.end == QueryEnd::kRunning && report.code != code_ && isVisible()) Follow(report.code);
  if (report.view != View::kTenLevels || report.end != QueryEnd::kShown) return;
  if (!report.book) return;
  if (auto book = BookDepthOf(*report.book)) {
    // The book is as the reply that ended the query left it.
    const auto arrived = report.started + report.took;
    const QString time =
        QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(arrived.time_since_epoch()).count())
            .toString(QStringLiteral("HH:mm:ss"));
    depth_->SetBook(FromGbk(report.code), FromGbk(report.name), time, book->bids, book->asks,
                    book->lastPrice);
  }
}

void ChartDock::SetInterval(std::chrono::milliseconds interval) {
  interval_ = interval;
  timer_.stop();
  if (interval_.count() > 0 && !running_ && !code_.empty()) timer_.start(interval_);
}

void ChartDock::SetRedMeansDown(bool swapped) {
  day_->SetRedMeansDown(swapped);
  depth_->SetRedMeansDown(swapped);
}

bool ChartDock::SaveChartPng(const QString& path) {
  return ChartPicture(tabs_->currentWidget()).save(path, "PNG");
}

void ChartDock::Follow(const std::string& code) {
  if (!IsStockCode(code)) return;
  wanted_ = code;
  if (!running_) Fetch();
}

void ChartDock::Fetch() {
  if (wanted_.empty() || isHidden() || window()->isMinimized()) return;
  running_ = true;
  timer_.stop();
  const std::string code = std::exchange(wanted_, std::string());
  if (code != code_) {
    code_ = code;
    *known_ = DayTrades();
    day_->SetDay(FromGbk(code), {}, 0, {});
    day_->SetName(QString());
    day_->SetNote(QStringLiteral("查询中…"));
  }
  ops_.StartWorker([this, &ops = ops_, code, settings = settings_, known = *known_] {
    // The previous close comes from the public quote; the day's trades from the data service.
    QuoteFetch quote = FetchQuoteRows({code}, settings);
    // A previous close that is no whole number ("11.56abc") is none: the chart then has no
    // reference line and no limits, rather than ones drawn from part of a field.
    double previousClose = 0;
    std::string name;
    if (!quote.rows.empty() && quote.rows.front().state != QuoteState::kFailed) {
      previousClose = QuoteNumber(quote.rows.front().fields[kQuotePreviousClose]).value_or(0);
      name = quote.rows.front().fields[kQuoteName];
    }
    DayFetchResult result = FetchDayTrades(code, settings, known);
    // The dock lives as long as the window; Apply runs nothing once the window closes.
    ops.Apply([&](WindowOps&) {
      if (code == code_ && !name.empty()) day_->SetName(FromGbk(name));
      Apply(code, std::move(result), previousClose);
    });
  });
}

void ChartDock::Apply(const std::string& code, DayFetchResult result, double previousClose) {
  running_ = false;
  if (code == code_) {
    if (result.ok) {
      *known_ = result.day;
      day_->SetDay(FromGbk(code), BuildMinuteBars(known_->Trades(), previousClose), previousClose,
                   DayLimitsOf(code, previousClose));
    } else {
      day_->SetNote(FromGbk(code) + QStringLiteral(" 失败：") + FromGbk(result.failure));
    }
  }
  if (!wanted_.empty()) {
    Fetch();
    return;
  }
  if (interval_.count() > 0) timer_.start(interval_);
}

}  // namespace tenlevel
