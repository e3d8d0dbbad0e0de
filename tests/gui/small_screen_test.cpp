// The window on a laptop's 1366 x 768 screen (this program's offscreen screen): it opens inside
// the screen whatever geometry the last run left, never saves a larger one back, and keeps inside
// it with both docks open, the form scrolling and the status strip in view.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "gui/chart_dock.h"
#include "gui/main_window.h"
#include "gui/screen_fit.h"
#include "gui/watchlist_dock.h"
#include "gui/window_state.h"
#include "gui_test_support.h"
#include "view/window_layout.h"

namespace tenlevel {
namespace {

const Settings kUnreachable{"http://127.0.0.1:1/", "k", "127.0.0.1:1", ""};

QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Waits until the window has settled after a dock was shown or hidden.
void SettleWindow() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QTest::qWait(20);
  }
}

TEST(SmallScreen, BothDocksOpenInsideTheScreenAndCloseBackToTheWindowsWidth) {
  ASSERT_EQ(Screen().size(), QSize(1366, 768)) << "run with the laptop screen configuration";
  MainWindow window(kUnreachable);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  SettleWindow();
  const QRect before = window.geometry();
  EXPECT_TRUE(Screen().contains(window.frameGeometry()));
  // The default size on a screen with room for it: the form at its own size, nothing scrolls.
  EXPECT_EQ(window.Form()->size(), QSize(kFormWidth, kFormHeight));
  EXPECT_EQ(window.FormScroll()->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(window.FormScroll()->verticalScrollBar()->maximum(), 0);

  QTest::keyClick(&window, Qt::Key_F9);
  QTest::keyClick(&window, Qt::Key_F10);
  SettleWindow();
  EXPECT_TRUE(window.Watchlist()->isVisible() || window.Charts()->isVisible());
  EXPECT_TRUE(Screen().contains(window.frameGeometry())) << window.frameGeometry().width();
  // Side by side they would leave the form too little: they share one place as tabs.
  EXPECT_TRUE(window.tabifiedDockWidgets(window.Watchlist()).contains(window.Charts()));
  // The form keeps its controls' places and scrolls; the strip stays in view below it.
  EXPECT_EQ(window.Form()->width(), kFormWidth);
  EXPECT_LT(window.FormScroll()->viewport()->width(), kFormWidth);
  EXPECT_EQ(window.FormScroll()->verticalScrollBar()->maximum(), 0)
      << "the window grew by the sideways scroll bar";
  auto* status = window.findChild<QLabel*>(QStringLiteral("statusLine"));
  EXPECT_TRUE(status->isVisible());
  EXPECT_TRUE(window.rect().contains(QRect(status->mapTo(&window, QPoint(0, 0)), status->size())));
  // The watchlist shows every column whole at the width it opened with.
  window.Watchlist()->raise();
  SettleWindow();
  EXPECT_GE(window.Watchlist()->width(), window.Watchlist()->PreferredWidth());

  QTest::keyClick(&window, Qt::Key_F9);
  QTest::keyClick(&window, Qt::Key_F10);
  SettleWindow();
  EXPECT_EQ(window.geometry(), before);
}

TEST(SmallScreen, AnOversizedRestoredGeometryIsBroughtInsideAndNotSavedBack) {
  QWidget huge;
  huge.setGeometry(-500, 40, 32767, 20000);
  const QByteArray oversized = huge.saveGeometry();
  WindowState().SetGeometry(oversized);
  QSize shown;
  {
    MainWindow window(kUnreachable);
    // Before it is shown.
    EXPECT_TRUE(Screen().contains(window.frameGeometry())) << window.frameGeometry().width();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SettleWindow();
    EXPECT_TRUE(Screen().contains(window.frameGeometry()));
    shown = window.size();
    window.close();
  }
  EXPECT_NE(WindowState().Geometry(), oversized);
  QWidget restored;
  ASSERT_TRUE(restored.restoreGeometry(WindowState().Geometry()));
  EXPECT_EQ(restored.size(), shown);
}

}  // namespace
}  // namespace tenlevel
