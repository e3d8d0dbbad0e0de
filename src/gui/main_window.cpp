#include "gui/main_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <vector>

#include "view/window_layout.h"
#include "window/window_model.h"
#include "runtime/workers.h"
#include "batch/batch_test.h"
#include "gui/chart_dock.h"
#include "gui/control_factory.h"
#include "gui/day_chart.h"
#include "gui/depth_chart.h"
#include "gui/everyday.h"
#include "gui/keyboard.h"
#include "gui/qt_window_ops.h"
#include "gui/query_feed.h"
#include "gui/screen_fit.h"
#include "gui/watchlist_model.h"
#include "gui/suggestions.h"
#include "gui/watchlist_dock.h"
#include "gui/window_state.h"
#include "queries/clicks.h"

namespace tenlevel {

MainWindow::MainWindow(Settings settings, QWidget* parent)
    : QMainWindow(parent),
      settings_(std::move(settings)),
      state_(std::make_unique<WindowState>()),
      saveGeometry_(new QTimer(this)),
      form_(new QWidget),
      scroll_(nullptr),
      ops_(std::make_shared<QtWindowOps>(this)) {
  const WindowSpec& entry = MainWindowSpec();
  setWindowTitle(FromGbk(entry.title));
  setObjectName(QStringLiteral("MainWindow"));
  // The form's controls are laid out for a 1028 x 643 frame, whose client area holds all of
  // them; the form never gets smaller than that and grows with the window. A window smaller than
  // the form scrolls it, with no frame: at the form's size every control stands where it does
  // without the scroll area.
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  scroll_ = new QScrollArea(central);
  scroll_->setObjectName(QStringLiteral("formScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);  // the form's controls take the focus, not the area
  scroll_->setWidgetResizable(true);
  form_->setObjectName(QStringLiteral("form"));
  form_->setMinimumSize(kFormWidth, kFormHeight);
  scroll_->setWidget(form_);
  column->addWidget(scroll_, 1);
  auto* strip = new QHBoxLayout;
  strip->setContentsMargins(8, 1, 8, 1);
  column->addLayout(strip);
  setCentralWidget(central);
  resize(kFormWidth, kFormHeight + kStripHeight);
  move(entry.left, entry.top);
  BuildControls();
  WireEvents();
  EverydayParts parts = InstallEverydayUse(form_, strip, *ops_, settings_, *state_);
  watchlist_ = new WatchlistDock(this, *ops_, settings_, *state_, parts.status);
  charts_ = new ChartDock(this, *ops_, settings_);
  charts_->SetRedMeansDown(state_->RedMeansDown());
  parts.feed->Listen([charts = charts_](const QueryReport& report) { charts->Show(report); });
  connect(watchlist_->Model(), &WatchlistModel::RedMeansDownChanged, charts_,
          [charts = charts_](bool swapped) { charts->SetRedMeansDown(swapped); });
  watchlist_->SetNameListener([suggestions = parts.suggestions](const StockNameList& names) {
    suggestions->NoteNames(names);
  });
  parts.suggestions->FetchNames(settings_);
  form_->installEventFilter(this);
  InstallMenuKeys(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != nullptr && form_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now);
  });
  RestoreState();
  new DockRoom(this, kFormWidth,
               {{watchlist_, [dock = watchlist_] { return dock->PreferredWidth(); }},
                {charts_, [dock = charts_] { return dock->PreferredWidth(); }}});
}

void MainWindow::RestoreState() {
  auto* code = qobject_cast<QLineEdit*>(ops_->Widget(Control::编辑框2));
  code->setText(state_->LastCode());
  code->selectAll();
  connect(code, &QLineEdit::textChanged, this,
          [this](const QString& text) { state_->SetLastCode(text.trimmed()); });
  auto* tabs = qobject_cast<QTabWidget*>(ops_->Widget(Control::选择夹1));
  connect(tabs, &QTabWidget::currentChanged, this, [this](int page) { state_->SetTabPage(page); });
  if (auto* choice = form_->window()->findChild<QComboBox*>(QStringLiteral("refreshInterval"))) {
    choice->setCurrentIndex(std::max(0, choice->findData(state_->RefreshSeconds())));
    auto follow = [this, choice](int index) {
      const int seconds = choice->itemData(index).toInt();
      state_->SetRefreshSeconds(seconds);
      watchlist_->SetInterval(std::chrono::seconds(seconds));
      charts_->SetInterval(std::chrono::seconds(seconds));
    };
    connect(choice, &QComboBox::currentIndexChanged, this, follow);
    follow(choice->currentIndex());
  }
  if (!restoreGeometry(state_->Geometry())) resize(kFormWidth, kFormHeight + kStripHeight);
  restoreState(state_->DockLayout());
  // Whatever the last run (or a hand-edited file) left, the window opens inside its screen.
  FitOnScreen(this);
  if (watchlist_->isVisible()) watchlist_->RefreshNow();
  if (charts_->isVisible()) charts_->Follow(ops_->GetControlText(Control::编辑框2));
  // Moves and resizes come in bursts; the geometry is written once the burst is over.
  saveGeometry_->setSingleShot(true);
  saveGeometry_->setInterval(500);
  connect(saveGeometry_, &QTimer::timeout, this, &MainWindow::SaveGeometry);
}

void MainWindow::SaveGeometry() {
  // A window that does not fit its screen (one being fitted to it, or dragged partly off it) is
  // not written: the next run opens where the last fitting one stood.
  if (!FitsOnScreen(this)) return;
  state_->SetGeometry(saveGeometry());
  state_->SetDockLayout(saveState());
}

std::vector<QWidget*> MainWindow::TabStops() const {
  std::vector<QWidget*> stops = FormTabStops(*ops_);
  if (auto* choice = findChild<QComboBox*>(QStringLiteral("refreshInterval")))
    stops.push_back(choice);
  stops.push_back(watchlist_->View());
  stops.push_back(charts_->Tabs()->tabBar());
  stops.push_back(charts_->Day());
  stops.push_back(charts_->Depth());
  return stops;
}

bool MainWindow::focusNextPrevChild(bool next) {
  if (QWidget* to = NextTabStop(TabStops(), QApplication::focusWidget(), next)) {
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  return QMainWindow::focusNextPrevChild(next);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Some platforms frame the window as it is shown, without moving or resizing it.
  QTimer::singleShot(0, this, &MainWindow::FitOnceFramed);
}

void MainWindow::FitOnceFramed() {
  // Fitted again once the window manager has framed the window: only now does its frame count.
  if (framed_ || !isVisible() || frameGeometry() == geometry()) return;
  framed_ = true;
  QTimer::singleShot(0, this, [this] { FitOnScreen(this); });
}

MainWindow::~MainWindow() {
  ops_->BeginClose();
  StopBatch();  // the batch workers use this window until they have ended
}

void MainWindow::BuildControls() {
  // Controls on a tab page are children of the tab control itself, because the form places them
  // relative to its whole area (the page-count row sits beside the tab titles). Only the shown
  // page's controls are visible.
  auto pageChildren = std::make_shared<std::vector<std::pair<QWidget*, int>>>();
  for (const ControlSpec& entry : WindowControls()) {
    QWidget* parentWidget = entry.parent ? ops_->Widget(*entry.parent) : form_;
    ListModel* model = nullptr;
    QWidget* widget = CreateControl(entry, parentWidget, &model);
    ops_->Bind(entry.id, widget, model);
    if (entry.tabPage >= 0) {
      pageChildren->push_back({widget, entry.tabPage});
      widget->raise();
    }
  }
  auto* tabs = qobject_cast<QTabWidget*>(ops_->Widget(Control::选择夹1));
  // The page the last run left, restored before any handler is connected: it starts no query.
  tabs->setCurrentIndex(state_->TabPage());
  auto showPage = [pageChildren](int page) {
    for (auto [widget, onPage] : *pageChildren) widget->setVisible(onPage == page);
  };
  showPage(tabs->currentIndex());
  connect(tabs, &QTabWidget::currentChanged, this, showPage);
}

void MainWindow::WireEvents() {
  auto onClick = [this](Control button, auto handler) {
    auto* widget = qobject_cast<QPushButton*>(ops_->Widget(button));
    connect(widget, &QPushButton::clicked, this, [this, button, handler] {
      ops_->Workers().RunAsEventOf(button, [&] { handler(*ops_, settings_); });
    });
  };
  onClick(Control::按钮2, &TenLevelsClicked);
  onClick(Control::按钮1, &BigOrdersClicked);
  onClick(Control::按钮4, &OrderQueueClicked);
  onClick(Control::按钮3, &TicksClicked);
  onClick(Control::按钮6, &TickPageClicked);
  onClick(Control::按钮5, &BatchTestClicked);  // the hidden "批量测试"
  ops_->SetLabelFeedbackHandler(Control::标签4, BatchPoolFeedback);
  auto* tabs = qobject_cast<QTabWidget*>(ops_->Widget(Control::选择夹1));
  // A switch to the tick page runs that page's query: it counts as an event of its button.
  connect(tabs, &QTabWidget::currentChanged, this, [this] {
    ops_->Workers().RunAsEventOf(Control::按钮6, [this] { TickTabChanged(*ops_, settings_); });
  });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitOnceFramed();
  saveGeometry_->start();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FitOnceFramed();
  saveGeometry_->start();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::Resize) LayOutForm();
  return false;
}

void MainWindow::LayOutForm() {
  const int extraWidth = form_->width() - kFormWidth;
  const int extraHeight = form_->height() - kFormHeight;
  for (const ControlSpec& entry : WindowControls()) {
    const ControlRect rect = PlacedRect(entry.id, extraWidth, extraHeight);
    ops_->Widget(entry.id)->setGeometry(rect.left, rect.top, rect.width, rect.height);
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  SaveGeometry();
  ops_->BeginClose();
  ProgramWorkers().RequestStop();
  event->accept();
}

}  // namespace tenlevel
