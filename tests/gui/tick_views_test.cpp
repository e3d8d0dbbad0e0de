#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <mutex>

#include "gui/main_window.h"
#include "gui_test_support.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// Replies in plain ASCII, so they read the same in GBK. The first trade of each is a "中" one.
const char* const kTicks = "1|09:30:01.500|10.23|500|50000|0|0|2,2|09:30:02.000|10.24|100|1024|0|0|1";
const char* const kPage =
    "2^^a|b|09:30:01.500|10.23|500|50000|x|y|2/a|b|09:30:02.000|10.24|100|1024|x|y|1";

FixtureReply Answer(const FixtureRequest& request) {
  FixtureReply reply;
  if (request.method == "POST") {
    reply.body = request.body.find("&page=") != std::string::npos ? kPage : kTicks;
  } else {
    reply.body = "var hq_str_sh600123=\"n,10.50,10.48,10.55";
    for (int field = 5; field <= 33; ++field) reply.body += ",0";
    reply.body += "\";\n";
  }
  return reply;
}

size_t PageRequests(const FixtureServer& server) {
  size_t count = 0;
  for (const auto& request : server.Requests()) {
    count += request.body.find("&page=") != std::string::npos;
  }
  return count;
}

TEST(TickViews, TabSwitchStartsThePagedQueryAndTheTickButtonOnlyItsOwn) {
  FixtureServer server(&Answer);
  MainWindow window(Settings{server.BaseUrl(), "k", "127.0.0.1:" + std::to_string(server.Port()), ""});
  window.show();
  auto* tabs = FindControl<QTabWidget>(&window, "选择夹1");
  auto* pageList = FindControl<QTreeView>(&window, "超级列表框_逐笔1");
  auto* tickList = FindControl<QTreeView>(&window, "超级列表框_逐笔");

  tabs->setCurrentIndex(1);
  ASSERT_TRUE(WaitUntil([&] { return pageList->model()->rowCount() == 2; }));
  EXPECT_EQ(PageRequests(server), 1u);
  EXPECT_EQ(FindControl<QLabel>(&window, "总页数")->text(), QString::fromUtf8("总页数：2 页"));
  QAbstractItemModel* model = pageList->model();
  EXPECT_EQ(model->index(0, 6).data().toString(), QString::fromUtf8("买入(中)"));
  EXPECT_EQ(model->index(0, 3).data().toString(), QString::fromUtf8("涨0.7%"));
  EXPECT_EQ(model->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
  EXPECT_EQ(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255));
  EXPECT_FALSE(model->index(1, 1).data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(pageList->palette().color(QPalette::Highlight), QColor(255, 80, 128));
  EXPECT_EQ(pageList->palette().color(QPalette::HighlightedText), QColor(255, 255, 255));
  pageList->selectionModel()->select(model->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  SaveScreenshot(&window, "tick_page");

  FindControl<QPushButton>(&window, "按钮3")->click();
  EXPECT_EQ(tabs->currentIndex(), 0);
  ASSERT_TRUE(WaitUntil([&] { return tickList->model()->rowCount() == 2; }));
  EXPECT_EQ(tickList->model()->index(1, 6).data().toString(), QString::fromUtf8("卖出(小)"));
  EXPECT_EQ(PageRequests(server), 1u);  // page 0 came to the front without a paged query
  SaveScreenshot(&window, "ticks");
}

}  // namespace
}  // namespace tenlevel
