// tenlevel: the window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/settings.h"
#include "app/workers.h"
#include "gui/main_window.h"
#include "gui/theme.h"
#include "web/web_request.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tenlevel::ApplyTheme(app);
  tenlevel::InstallTranslations(app);
  tenlevel::InstallEventLoopHooks();
  tenlevel::Settings settings = tenlevel::LoadSettings();
  tenlevel::ApplyWebSettings(settings);

  auto* window = new tenlevel::MainWindow(settings);
  window->show();
  int rc = app.exec();

  // Workers were asked to stop when the window closed. Those still blocked are not joined: the
  // process ends without running destructors they might race with.
  if (!tenlevel::ProgramWorkers().WaitIdle(std::chrono::milliseconds(300))) {
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  delete window;
  return rc;
}
