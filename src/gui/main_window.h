#pragma once
// The main window: the form built from the window model, every control at its place at the
// default size and the data panes growing with the window, a strip below it, and docks beside it.
// Where the window is smaller than the form (a small screen, a large scale, docks open) the form
// keeps its controls' places and sizes and scrolls, to the control that takes the focus; the
// strip stays in view below it. The window keeps to its screen (screen_fit.h).
// It only composes widgets; what the buttons start lives in the core's click handlers.

#include <QMainWindow>
#include <memory>
#include <vector>

#include "settings/settings.h"

class QBoxLayout;
class QScrollArea;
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
  // The area that holds the form's controls (at least kFormWidth x kFormHeight), and the scroll
  // area it sits in.
  QWidget* Form() const { return form_; }
  QScrollArea* FormScroll() const { return scroll_; }
  WatchlistDock* Watchlist() const { return watchlist_; }
  ChartDock* Charts() const { return charts_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Tab and Shift+Tab go through the stops of TabStops in order (keyboard.h).
  bool focusNextPrevChild(bool next) override;

 private:
  void BuildControls();
  void WireEvents();
  // Puts every control where the window model's layout says for the form area's size.
  void LayOutForm();
  // Brings back what the last run left and writes every later change.
  void RestoreState();
  // Fits the window to its screen again the first time it has a window manager's frame.
  void FitOnceFramed();
  // Writes the geometry and the dock layout, once the window fits its screen.
  void SaveGeometry();
  // The Tab order: the form's stops, 自动刷新, the watchlist and the chart pane.
  std::vector<QWidget*> TabStops() const;

  Settings settings_;
  std::unique_ptr<WindowState> state_;
  QTimer* saveGeometry_;
  WatchlistDock* watchlist_ = nullptr;
  ChartDock* charts_ = nullptr;
  QWidget* form_;
  QScrollArea* scroll_;
  std::shared_ptr<QtWindowOps> ops_;
  bool framed_ = false;  // fitted to the screen with the window manager's frame
};

}  // namespace tenlevel
