#pragma once
// The main window: the form built from the window model, every control at its place at the
// default size and the data panes growing with the window, a strip below it, and docks beside it.
// It only composes widgets; what the buttons start lives in the core's click handlers.

#include <QMainWindow>
#include <memory>

#include "settings/settings.h"

class QBoxLayout;
class QTimer;

namespace tenlevel {

// Not included here: moc cannot read the window operations' UTF-8 control names.
class QtWindowOps;
class WindowState;
class WatchlistDock;
class ChartDock;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(Settings settings, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The window operations on this window's widgets. Owned by the window but kept alive while
  // workers may still call them (see main.cpp).
  QtWindowOps& Ops() { return *ops_; }
  std::shared_ptr<QtWindowOps> SharedOps() { return ops_; }
  // The area that holds the form's controls (at least kFormWidth x kFormHeight).
  QWidget* Form() const { return form_; }
  WatchlistDock* Watchlist() const { return watchlist_; }
  ChartDock* Charts() const { return charts_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void WireEvents();
  // Puts every control where the window model's layout says for the form area's size.
  void LayOutForm();
  // Brings back what the last run left and writes every later change.
  void RestoreState();

  Settings settings_;
  std::unique_ptr<WindowState> state_;
  QTimer* saveGeometry_;
  WatchlistDock* watchlist_ = nullptr;
  ChartDock* charts_ = nullptr;
  QWidget* form_;
  std::shared_ptr<QtWindowOps> ops_;
};

}  // namespace tenlevel
