#pragma once
// The main window: built from the window model, every control at its place. It only composes
// widgets; what the buttons start lives in the core's click handlers.

#include <QWidget>
#include <memory>

#include "app/settings.h"

namespace tenlevel {

// Not included here: moc cannot read the window operations' UTF-8 control names.
class QtWindowOps;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(Settings settings, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The window operations on this window's widgets. Owned by the window but kept alive while
  // workers may still call them (see main.cpp).
  QtWindowOps& Ops() { return *ops_; }
  std::shared_ptr<QtWindowOps> SharedOps() { return ops_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void WireEvents();

  Settings settings_;
  std::shared_ptr<QtWindowOps> ops_;
};

}  // namespace tenlevel
