// The start-up floor: a bare Qt window saying hello. Prints "<ms since launch> <RSS KiB>" once it
// has painted and settled, then quits.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "first_paint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("hello"));
  window.resize(1024, 644);
  tenlevel::FirstPaint watch(&window, [] {
    const double ms = tenlevel::MillisSinceLaunch();
    QTimer::singleShot(200, [ms] {
      std::printf("%.2f %ld\n", ms, tenlevel::ResidentKiB());
      QApplication::quit();
    });
  });
  window.show();
  return app.exec();
}
