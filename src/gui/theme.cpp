#include "gui/theme.h"

#include <QEventLoop>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include "runtime/pacing.h"

namespace tenlevel {

void ApplyTheme(QApplication& app) {
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // The form names Windows faces; map them onto the Noto CJK families that Linux desktops carry.
  // "宋体" has half-width Latin and full-width CJK, which the book's column alignment relies on;
  // the monospaced Noto face has the same metrics.
  const QString sans = QStringLiteral("Noto Sans CJK SC");
  const QString mono = QStringLiteral("Noto Sans Mono CJK SC");
  QFont::insertSubstitutions(QString::fromUtf8("微软雅黑"),
                             {sans, QStringLiteral("WenQuanYi Micro Hei")});
  QFont::insertSubstitutions(QString::fromUtf8("宋体"),
                             {mono, sans, QStringLiteral("AR PL UMing CN")});
  QFont font(sans);
  font.setPointSize(9);
  app.setFont(font);

  QPalette palette = app.palette();
  palette.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF5));
  palette.setColor(QPalette::Button, QColor(0xE4, 0xE8, 0xEE));
  palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xB3));
  app.setPalette(palette);
}

bool InstallTranslations(QApplication& app) {
  auto* translator = new QTranslator(&app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                        QStringLiteral("_"), folder)) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

void InstallEventLoopHooks() {
  EventLoopHooks hooks;
  hooks.isEventThread = [] {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
  };
  hooks.pumpPending = [] { QCoreApplication::processEvents(); };
  hooks.pumpFor = [](int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  };
  SetEventLoopHooks(std::move(hooks));
}

}  // namespace tenlevel
