// The whole window against the simulated service: every view fills when its button is pressed.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

#include "frozen_sim.h"
#include "gui/main_window.h"
#include "gui_test_support.h"

namespace tenlevel {
namespace {

// Reads the row count fresh on each call, so a WaitUntil condition built on it sees the list grow.
int Rows(QWidget* window, const char* list) {
  return FindControl<QTreeView>(window, list)->model()->rowCount();
}

TEST(SimWindow, EveryViewFills) {
  FrozenSim sim;
  ASSERT_TRUE(sim.Ok());
  MainWindow window(sim.settings);
  window.show();
  // The four buttons are clicked back to back without waiting, so their queries run on workers
  // together and the single wait below covers all of them.
  for (const char* button : {"按钮2", "按钮1", "按钮3", "按钮4"}) {
    FindControl<QPushButton>(&window, button)->click();
  }
  auto* book = FindControl<QTextEdit>(&window, "超级编辑框_十档数据");
  auto* bids = FindControl<QPlainTextEdit>(&window, "超级编辑框_买一五十");
  auto* asks = FindControl<QPlainTextEdit>(&window, "超级编辑框_卖一五十");
  // One wait for every view: the book reaching its tenth bid, both queue boxes holding text, at
  // least one big order and 50 or more tick rows.
  EXPECT_TRUE(WaitUntil([&] {
    return book->toPlainText().contains(QString::fromUtf8("买⑩")) &&
           !bids->toPlainText().isEmpty() && !asks->toPlainText().isEmpty() &&
           Rows(&window, "超级列表框_大单") > 0 && Rows(&window, "超级列表框_逐笔") >= 50;
  }));
  EXPECT_TRUE(
      FindControl<QLabel>(&window, "标签_买一")->text().contains(QString::fromUtf8("价格：")));
  WaitUntil([] { return false; }, 100);  // let the paced list repaints land before the picture
  SaveScreenshot(&window, "sim_views");
  // Showing page 1 starts its list filling; the wait expects exactly 50 rows, and the page count
  // must no longer read zero.
  FindControl<QTabWidget>(&window, "选择夹1")->setCurrentIndex(1);
  EXPECT_TRUE(WaitUntil([&] { return Rows(&window, "超级列表框_逐笔1") == 50; }));
  EXPECT_NE(FindControl<QLabel>(&window, "总页数")->text(), QString::fromUtf8("总页数：0 页"));
  WaitUntil([] { return false; }, 100);
  SaveScreenshot(&window, "sim_page");
}

}  // namespace
}  // namespace tenlevel
