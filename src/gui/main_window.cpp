#include "gui/main_window.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <vector>

#include "app/window_model.h"
#include "app/workers.h"
#include "batch/batch_test.h"
#include "gui/control_factory.h"
#include "gui/everyday.h"
#include "gui/qt_window_ops.h"
#include "queries/clicks.h"

namespace tenlevel {

MainWindow::MainWindow(Settings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), ops_(std::make_shared<QtWindowOps>(this)) {
  const WindowSpec& entry = MainWindowSpec();
  setWindowTitle(FromGbk(entry.title));
  setObjectName(QStringLiteral("MainWindow"));
  // The controls are laid out for a 1028 x 643 frame; this client area holds all of them.
  setFixedSize(1024, 620);
  move(entry.left, entry.top);
  BuildControls();
  WireEvents();
  InstallEverydayUse(this, *ops_, settings_);  // adds a strip below the form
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
    QWidget* parentWidget = entry.parent ? ops_->Widget(*entry.parent) : this;
    ListModel* model = nullptr;
    QWidget* widget = CreateControl(entry, parentWidget, &model);
    ops_->Bind(entry.id, widget, model);
    if (entry.tabPage >= 0) {
      pageChildren->push_back({widget, entry.tabPage});
      widget->raise();
    }
  }
  auto* tabs = qobject_cast<QTabWidget*>(ops_->Widget(Control::选择夹1));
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

void MainWindow::closeEvent(QCloseEvent* event) {
  ops_->BeginClose();
  ProgramWorkers().RequestStop();
  event->accept();
}

}  // namespace tenlevel
