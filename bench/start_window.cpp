// The program's window started the way its main() starts it (StartMainWindow), for the start-up
// figures. Prints "<ms since launch> <RSS KiB>" once it has painted and settled. With --batch
// SECONDS it then presses the batch test (62 workers on the built-in codes), samples its RSS every
// 100 ms for that long and prints "<largest RSS KiB seen>", before closing the window.

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "runtime/workers.h"
#include "batch/batch_test.h"
#include "first_paint.h"
#include "gui/main_window.h"
#include "gui/start_up.h"

namespace tenlevel {
namespace {

void RunBatch(MainWindow* window, int seconds) {
  window->findChild<QPushButton*>(QString::fromUtf8("按钮5"))->click();
  auto* sampler = new QTimer(window);
  auto largest = std::make_shared<long>(ResidentKiB());
  QObject::connect(sampler, &QTimer::timeout,
                   [largest] { *largest = std::max(*largest, ResidentKiB()); });
  sampler->start(100);
  QTimer::singleShot(seconds * 1000, [window, largest] {
    std::printf("%ld\n", std::max(*largest, ResidentKiB()));
    std::fflush(stdout);
    window->close();
  });
}

}  // namespace
}  // namespace tenlevel

int main(int argc, char** argv) {
  using namespace tenlevel;
  const int batchSeconds =
      argc > 2 && std::strcmp(argv[1], "--batch") == 0 ? std::atoi(argv[2]) : 0;
  QApplication app(argc, argv);
  MainWindow* window = StartMainWindow(app, LoadSettings());
  FirstPaint watch(window, [window, batchSeconds] {
    const double ms = MillisSinceLaunch();
    QTimer::singleShot(200, [window, ms, batchSeconds] {
      std::printf("%.2f %ld\n", ms, ResidentKiB());
      std::fflush(stdout);
      if (batchSeconds > 0)
        RunBatch(window, batchSeconds);
      else
        QApplication::quit();
    });
  });
  const int rc = app.exec();
  StopBatch();
  ProgramWorkers().WaitIdle(std::chrono::milliseconds(300));
  std::fflush(nullptr);
  std::_Exit(rc);
}
