// The start-up floor: a bare Qt window in the program's theme (style, palette, fonts) showing one
// Chinese label in each CJK face the window uses (the form's two faces, regular and bold), so that
// it loads and renders the same fonts. Prints "<ms since launch> <RSS KiB>" once it has painted and
// settled, then quits.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "first_paint.h"
#include "gui/theme.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tenlevel::ApplyTheme(app);
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  // The form's two faces (their substitutes in the theme), each regular and bold.
  for (const char* face : {"微软雅黑", "宋体"}) {
    for (const bool bold : {false, true}) {
      auto* label = new QLabel(QStringLiteral("十档行情 600123 买一 卖一"), &window);
      QFont font = label->font();
      font.setFamilies({QString::fromUtf8(face)});
      font.setBold(bold);
      label->setFont(font);
      column->addWidget(label);
    }
  }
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
