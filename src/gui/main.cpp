// tenlevel: the window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/workers.h"
#include "gui/main_window.h"
#include "gui/start_up.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto* window = tenlevel::StartMainWindow(app);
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
