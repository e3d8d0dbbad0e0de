#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include "runtime/workers.h"
#include "gui_test_support.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// The reply as GBK bytes (this file is not compiled with the GBK execution charset).
const char* const kReplyGbk =
    "600123,\xC3\xFB\xB3\xC6,10.00,x,x,x,10.50,11.00,9.00|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10[10.49/100]"
    "a1,a2,a3,a4,a5,a6,a7,a8,a9,a10";

TEST(MainWindow, StartsWithTheFormsControlsAndTexts) {
  MainWindow window(Settings{"http://127.0.0.1:1/", "k", "", ""});
  window.show();
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("  股票十档查询"));
  EXPECT_EQ(FindControl<QLineEdit>(&window, "编辑框2")->text(), "600123");
  EXPECT_EQ(FindControl<QLineEdit>(&window, "页码")->text(), "1");
  EXPECT_EQ(FindControl<QLabel>(&window, "总页数")->text(), QString::fromUtf8("总页数：0 页"));
  auto* tabs = FindControl<QTabWidget>(&window, "选择夹1");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->tabText(0), QString::fromUtf8("实时逐笔数据"));
  EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("分页逐笔数据"));
  for (const char* hidden : {"编辑框1", "按钮5", "编辑框3", "列表框_联想", "标签4", "按钮6"}) {
    auto* widget = FindControl<QWidget>(&window, hidden);
    ASSERT_NE(widget, nullptr) << hidden;
    EXPECT_FALSE(widget->isVisibleTo(&window)) << hidden;
  }
  for (const char* shown : {"超级编辑框_十档数据", "超级列表框_大单", "超级列表框_逐笔", "编辑框4", "按钮2"}) {
    EXPECT_TRUE(FindControl<QWidget>(&window, shown)->isVisibleTo(&window)) << shown;
  }
  auto codes = FindControl<QPlainTextEdit>(&window, "编辑框3")->toPlainText().split('\n');
  EXPECT_EQ(codes.size(), 62);
  auto* book = FindControl<QTextEdit>(&window, "超级编辑框_十档数据");
  EXPECT_TRUE(book->isReadOnly());
  SaveScreenshot(&window, "start");
}

TEST(MainWindow, TenLevelButtonFillsTheBook) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = kReplyGbk;
    return reply;
  });
  MainWindow window(Settings{server.BaseUrl(), "k", "", ""});
  window.show();
  auto* book = FindControl<QTextEdit>(&window, "超级编辑框_十档数据");
  FindControl<QPushButton>(&window, "按钮2")->click();
  ASSERT_TRUE(WaitUntil([&] { return book->toPlainText().contains(QString::fromUtf8("买⑩：b10")); }));
  EXPECT_TRUE(book->toPlainText().contains(QString::fromUtf8("股票名称：名称")));
  auto* raw = FindControl<QPlainTextEdit>(&window, "编辑框1");
  EXPECT_TRUE(raw->toPlainText().startsWith(QString::fromUtf8("600123,名称,")));
  EXPECT_EQ(server.Requests().back().body, "&two=600123&key=k");
  SaveScreenshot(&window, "ten_levels");
}

TEST(MainWindow, ClosingWhileAWorkerWaitsReleasesIt) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.fault = FixtureFault::kDrip;  // never finishes
    return reply;
  });
  auto* window = new MainWindow(Settings{server.BaseUrl(), "k", "", ""});
  window->show();
  FindControl<QPushButton>(window, "按钮2")->click();
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == 1; }));
  window->close();
  delete window;
  // The worker's endless transfer is aborted by the stop request, and its last window operation
  // returns at once instead of touching the freed widgets.
  EXPECT_TRUE(ProgramWorkers().WaitIdle(std::chrono::seconds(3)));
}

}  // namespace
}  // namespace tenlevel
