#include "gui/start_up.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "settings/settings.h"
#include "gui/main_window.h"
#include "gui/theme.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

// Watches its widget for the first paint, then hands `then` to the event loop and goes away.
class FirstPaintHook : public QObject {
 public:
  FirstPaintHook(QWidget* widget, std::function<void()> then)
      : QObject(widget), then_(std::move(then)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && then_) {
      // After the paint has finished, not inside it.
      QTimer::singleShot(0, watched, std::move(then_));
      then_ = nullptr;
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> then_;
};

}  // namespace

void AfterFirstPaint(QWidget* widget, std::function<void()> then) {
  new FirstPaintHook(widget, std::move(then));
}

MainWindow* StartMainWindow(QApplication& app, const Settings& settings) {
  ApplyTheme(app);
  InstallEventLoopHooks();
  ApplyWebSettings(settings);
  auto* window = new MainWindow(settings);
  AfterFirstPaint(window, [&app] { InstallTranslations(app); });
  window->show();
  return window;
}

}  // namespace tenlevel
