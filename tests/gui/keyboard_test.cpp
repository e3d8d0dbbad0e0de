// The window by keyboard alone: one Tab order through every control in reading order, into and
// out of the docks; the charts take the focus and show it (never in a saved picture); the Menu
// key and Shift+F10 open the context menu of whatever has the focus.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "gui/chart_dock.h"
#include "gui/chart_focus.h"
#include "gui/day_chart.h"
#include "gui/depth_chart.h"
#include "gui/main_window.h"
#include "gui/watchlist_dock.h"
#include "gui_test_support.h"

namespace tenlevel {
namespace {

const Settings kNoService{"http://127.0.0.1:1/", "k", "127.0.0.1:1", ""};

void ShowForKeys(QWidget* window) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void SettleDocks() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QTest::qWait(20);
  }
}

// The name a stop goes by: a tab bar by its tab control's.
QString NameOf(const QWidget* widget) {
  if (widget == nullptr) return QStringLiteral("(none)");
  return qobject_cast<const QTabBar*>(widget) ? widget->parentWidget()->objectName()
                                              : widget->objectName();
}

// Presses Tab (or Shift+Tab) `count` times from `from`, naming where the focus lands each time.
QStringList Walk(QWidget* from, int count, bool forward = true) {
  from->setFocus();
  QStringList walk;
  for (int i = 0; i < count; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                    forward ? Qt::NoModifier : Qt::ShiftModifier);
    walk << NameOf(QApplication::focusWidget());
  }
  return walk;
}

QStringList StopNames(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* name : names) list << QString::fromUtf8(name);
  return list;
}

TEST(Keyboard, TabGoesThroughEveryControlInReadingOrderAndThroughTheDocks) {
  MainWindow window(kNoService);
  ShowForKeys(&window);
  auto* bigOrders = FindControl<QWidget>(&window, "超级列表框_大单");
  // Page 0 shows: the page box, "查看" and the page list are not stops; the banner never is.
  QTest::keyClick(&window, Qt::Key_F9);
  SettleDocks();
  EXPECT_EQ(Walk(bigOrders, 13),
            StopNames({"超级编辑框_十档数据", "选择夹1", "超级列表框_逐笔", "超级编辑框_卖一五十",
                       "超级编辑框_买一五十", "编辑框2", "按钮2", "按钮1", "按钮3", "按钮4",
                       "refreshInterval", "watchlistView", "超级列表框_大单"}));
  // Shift+Tab goes the same way back, out of the watchlist too.
  EXPECT_EQ(Walk(bigOrders, 3, false), StopNames({"watchlistView", "refreshInterval", "按钮4"}));

  // The chart pane instead of the watchlist: its tabs, then the chart shown.
  QTest::keyClick(&window, Qt::Key_F9);
  QTest::keyClick(&window, Qt::Key_F10);
  SettleDocks();
  auto* choice = window.findChild<QComboBox*>(QStringLiteral("refreshInterval"));
  EXPECT_EQ(Walk(choice, 3), StopNames({"chartTabs", "dayChart", "超级列表框_大单"}));

  // Page 1 shows its row and its list.
  FindControl<QTabWidget>(&window, "选择夹1")->setCurrentIndex(1);
  EXPECT_EQ(Walk(bigOrders, 6), StopNames({"超级编辑框_十档数据", "选择夹1", "页码", "按钮6",
                                           "超级列表框_逐笔1", "超级编辑框_卖一五十"}));
  ASSERT_TRUE(WorkersDone());
}

TEST(Keyboard, TheChartsTakeTheFocusShowItAndOpenTheirMenuFromTheKeyboard) {
  MainWindow window(kNoService);
  ShowForKeys(&window);
  QTest::keyClick(&window, Qt::Key_F10);
  SettleDocks();
  DayChart* day = window.Charts()->Day();
  for (QWidget* chart :
       {static_cast<QWidget*>(day), static_cast<QWidget*>(window.Charts()->Depth())})
    EXPECT_EQ(chart->focusPolicy(), Qt::StrongFocus) << NameOf(chart).toStdString();
  QTest::mouseClick(day, Qt::LeftButton, {}, day->rect().center());
  EXPECT_TRUE(day->hasFocus());
  const QColor frame = window.palette().color(QPalette::Highlight);
  EXPECT_EQ(day->grab().toImage().pixelColor(0, day->height() / 2), frame);
  EXPECT_NE(ChartPicture(day).toImage().pixelColor(0, day->height() / 2), frame);

  // Shift+F10 opens its menu, as a right click does.
  QStringList texts;
  QTimer::singleShot(0, [&texts] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) texts << action->text();
      menu->close();
    }
  });
  QTest::keyClick(day, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(texts, QStringList{QString::fromUtf8("保存为PNG…")});

  window.Charts()->Tabs()->setFocus();
  EXPECT_NE(day->grab().toImage().pixelColor(0, day->height() / 2), frame);
  ASSERT_TRUE(WorkersDone());
}

// Counts the keyboard context-menu events that reach a control, and keeps them from opening a
// menu.
class MenuRequests : public QObject {
 public:
  explicit MenuRequests(QWidget* control) : QObject(control) { control->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu) return false;
    count += static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    return true;
  }
};

TEST(Keyboard, MenuKeyAndShiftF10OpenTheFocusedControlsContextMenu) {
  MainWindow window(kNoService);
  ShowForKeys(&window);
  QTest::keyClick(&window, Qt::Key_F9);
  QTest::keyClick(&window, Qt::Key_F10);
  SettleDocks();
  struct Case {
    QWidget* control;
    const char* action;  // one of its menu's actions; null for a menu of its own making
  } cases[] = {
      {FindControl<QWidget>(&window, "超级列表框_大单"), "导出CSV…"},
      {FindControl<QWidget>(&window, "超级列表框_逐笔"), "导出CSV…"},
      {FindControl<QWidget>(&window, "超级列表框_逐笔1"), "导出CSV…"},
      {FindControl<QWidget>(&window, "编辑框2"), nullptr},
      {FindControl<QWidget>(&window, "超级编辑框_十档数据"), nullptr},
      {window.Watchlist()->View(), "添加代码…"},
      {window.Charts()->Day(), "保存为PNG…"},
      {window.Charts()->Depth(), "保存为PNG…"},
  };
  for (const Case& c : cases) {
    // A control on a page or a tab not shown is brought into view first.
    if (c.control == FindControl<QWidget>(&window, "超级列表框_逐笔1"))
      FindControl<QTabWidget>(&window, "选择夹1")->setCurrentIndex(1);
    if (c.control == window.Watchlist()->View()) window.Watchlist()->raise();
    if (c.control == window.Charts()->Depth()) window.Charts()->Tabs()->setCurrentIndex(1);
    if (c.control == window.Charts()->Day()) window.Charts()->raise();
    SettleDocks();
    c.control->setFocus();
    ASSERT_TRUE(c.control->hasFocus()) << NameOf(c.control).toStdString();
    if (c.action != nullptr) {
      QStringList texts;
      for (QAction* action : c.control->actions()) texts << action->text();
      EXPECT_EQ(c.control->contextMenuPolicy(), Qt::ActionsContextMenu);
      EXPECT_TRUE(texts.contains(QString::fromUtf8(c.action))) << texts.join(",").toStdString();
    }
    auto* requests = new MenuRequests(c.control);
    QTest::keyClick(c.control, Qt::Key_Menu);
    EXPECT_EQ(requests->count, 1) << NameOf(c.control).toStdString() << " Menu";
    QTest::keyClick(c.control, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(requests->count, 2) << NameOf(c.control).toStdString() << " Shift+F10";
    delete requests;
  }
  EXPECT_TRUE(window.Charts()->isVisible()) << "Shift+F10 is not F10";
  ASSERT_TRUE(WorkersDone());
}

}  // namespace
}  // namespace tenlevel
