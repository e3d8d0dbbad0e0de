// The conveniences around the form: keys, code suggestions, live refresh, status line, export.
#include "gui/everyday.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <thread>

#include "runtime/workers.h"
#include "gui/list_export.h"
#include "gui/live_refresh.h"
#include "gui/main_window.h"
#include "gui/qt_window_ops.h"
#include "gui_test_support.h"
#include "queries/tick_rows.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

using namespace std::chrono_literals;

// A ten-level reply as GBK bytes (this file is not compiled with the GBK execution charset); the
// name is "名称".
std::string TenLevelReply(const std::string& code) {
  return code +
         ",\xC3\xFB\xB3\xC6,10.00,x,x,x,10.50,11.00,9.00|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10"
         "[10.49/100]a1,a2,a3,a4,a5,a6,a7,a8,a9,a10";
}

// The fixture service: ten-level queries get a book for the code asked for, every other query an
// empty reply.
FixtureReply Answer(const FixtureRequest& request) {
  FixtureReply reply;
  if (request.body.starts_with("&two=")) {
    reply.body = TenLevelReply(request.body.substr(5, request.body.find('&', 1) - 5));
  }
  return reply;
}

// Requests whose body starts with `prefix` (and, for "&zb=", that do or do not ask for a page).
size_t Count(const FixtureServer& server, const std::string& prefix, bool paged = false) {
  size_t n = 0;
  for (const auto& r : server.Requests()) {
    if (r.body.starts_with(prefix) &&
        (prefix != "&zb=" || (r.body.find("&page=") != std::string::npos) == paged))
      ++n;
  }
  return n;
}

Settings SettingsFor(const FixtureServer& server) {
  return Settings{server.BaseUrl(), "SECRET-KEY-42", "127.0.0.1:" + std::to_string(server.Port()),
                  ""};
}

LiveRefresh* RefreshOf(QWidget* window) {
  return dynamic_cast<LiveRefresh*>(window->findChild<QObject*>(QStringLiteral("liveRefresh")));
}

void ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

TEST(Everyday, EnterAndShortcutsStartTheRightQuery) {
  FixtureServer server(Answer);
  MainWindow window(SettingsFor(server));
  ShowActive(&window);
  ASSERT_TRUE(WorkersDone());  // the names asked for at start: counted before, never between
  auto* code = FindControl<QLineEdit>(&window, "编辑框2");
  EXPECT_TRUE(code->hasFocus());

  // A user types a code and presses Enter: the ten-level book of that code.
  QTest::keyClicks(code, "000001");
  EXPECT_EQ(code->text(), "000001");      // the code was selected at start, so typing replaced it
  QTest::keyClick(code, Qt::Key_Escape);  // closes the suggestions
  QTest::keyClick(code, Qt::Key_Return);
  auto* book = FindControl<QTextEdit>(&window, "超级编辑框_十档数据");
  ASSERT_TRUE(
      WaitUntil([&] { return book->toPlainText().contains(QString::fromUtf8("买⑩：b10")); }));
  EXPECT_EQ(server.Requests().back().body, "&two=000001&key=SECRET-KEY-42");

  struct Case {
    Qt::Key key;
    const char* button;
    std::string prefix;
    const char* tip;
  } cases[] = {{Qt::Key_F5, "按钮2", "&two=", "十档数据（F5）"},
               {Qt::Key_F6, "按钮1", "&da=", "大单数据（F6）"},
               {Qt::Key_F7, "按钮3", "&zb=", "逐笔数据（F7）"},
               {Qt::Key_F8, "按钮4", "&wt=", "委托数据（F8）"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindControl<QPushButton>(&window, c.button)->toolTip(), QString::fromUtf8(c.tip));
    size_t before = Count(server, c.prefix), total = server.RequestCount();
    QTest::keyClick(&window, c.key);
    EXPECT_TRUE(WaitUntil([&] { return Count(server, c.prefix) == before + 1; })) << c.prefix;
    EXPECT_TRUE(WorkersDone());
    EXPECT_EQ(server.RequestCount(), total + 1) << c.prefix;
  }

  // Enter in the page box runs "查看" (the page switch itself runs it once first).
  FindControl<QTabWidget>(&window, "选择夹1")->setCurrentIndex(1);
  ASSERT_TRUE(WaitUntil([&] { return Count(server, "&zb=", true) == 1; }));
  auto* page = FindControl<QLineEdit>(&window, "页码");
  page->setFocus();
  page->setText("3");
  QTest::keyClick(page, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Count(server, "&zb=", true) == 2; }));
  EXPECT_TRUE(server.Requests().back().body.starts_with("&zb=000001&page=3&"));
  EXPECT_TRUE(WorkersDone());
}

TEST(Everyday, SuggestionsFilterAndPick) {
  FixtureServer server(Answer);
  MainWindow window(SettingsFor(server));
  ShowActive(&window);
  ASSERT_TRUE(WorkersDone());  // the names asked for at start (the service has none)
  auto* code = FindControl<QLineEdit>(&window, "编辑框2");
  auto* list = FindControl<QListWidget>(&window, "列表框_联想");
  auto rows = [&] {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  };

  QTest::keyClicks(code, "6");
  ASSERT_TRUE(list->isVisible());
  EXPECT_EQ(rows(), (QStringList{"600123", "600234", "600456", "600789"}));
  EXPECT_LT(list->geometry().bottom(), code->mapTo(&window, QPoint(0, 0)).y());  // above the box
  QTest::keyClicks(code, "002");
  EXPECT_EQ(rows(), (QStringList{"600234"}));
  QTest::keyClick(code, Qt::Key_Backspace);
  QTest::keyClick(code, Qt::Key_Backspace);
  QTest::keyClick(code, Qt::Key_Backspace);
  ASSERT_EQ(list->count(), 4);
  SaveScreenshot(&window, "suggestions");

  // Down twice and Up once marks the first row; Enter picks the second and runs its query, once.
  QTest::keyClick(code, Qt::Key_Down);
  QTest::keyClick(code, Qt::Key_Down);
  QTest::keyClick(code, Qt::Key_Up);
  EXPECT_EQ(list->currentRow(), 0);
  QTest::keyClick(code, Qt::Key_Down);
  QTest::keyClick(code, Qt::Key_Return);
  EXPECT_EQ(code->text(), "600234");
  EXPECT_FALSE(list->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return Count(server, "&two=600234") == 1; }));
  ASSERT_TRUE(WorkersDone());  // shown before the next query could supersede it
  EXPECT_EQ(Count(server, "&"), 1u);  // no second query, no other view

  // A click on a row picks it and runs its query, once.
  code->selectAll();
  QTest::keyClicks(code, "6004");
  ASSERT_EQ(rows(), (QStringList{"600456"}));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(code->text(), "600456");
  EXPECT_FALSE(list->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return Count(server, "&two=600456") == 1; }));
  ASSERT_TRUE(WorkersDone());
  EXPECT_EQ(Count(server, "&"), 2u);

  // The ten-level reply names the stock; a code not in the built-in list joins once queried.
  code->selectAll();
  QTest::keyClicks(code, "300750");
  QTest::keyClick(code, Qt::Key_Return);  // no row marked: Enter runs the query
  ASSERT_TRUE(WaitUntil([&] { return Count(server, "&two=300750") == 1; }));
  ASSERT_TRUE(WorkersDone());
  code->selectAll();
  QTest::keyClicks(code, "6002");
  EXPECT_EQ(rows(), (QStringList{QString::fromUtf8("600234  名称")}));
  code->selectAll();
  QTest::keyClicks(code, "3");
  EXPECT_EQ(rows(), (QStringList{QString::fromUtf8("300750  名称")}));
  QTest::keyClick(code, Qt::Key_Escape);
  EXPECT_FALSE(list->isVisible());
  QTest::keyClicks(code, "9");  // "39": nothing matches
  EXPECT_FALSE(list->isVisible());
}

TEST(Everyday, LiveRefreshNeverOverlapsItsOwnQuery) {
  std::atomic<int> inFlight{0}, most{0};
  FixtureServer server([&](const FixtureRequest& request) {
    int now = ++inFlight;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(60ms);  // a slow service: far slower than the refresh interval
    --inFlight;
    return Answer(request);
  });
  MainWindow window(SettingsFor(server));
  ShowActive(&window);
  ASSERT_TRUE(WorkersDone());  // the names asked for at start, before any query
  LiveRefresh* refresh = RefreshOf(&window);
  ASSERT_NE(refresh, nullptr);
  auto* choice = window.findChild<QComboBox*>(QStringLiteral("refreshInterval"));
  EXPECT_EQ(choice->currentText(), QString::fromUtf8("关"));
  EXPECT_EQ(refresh->Plan().Interval(), 0ms);
  choice->setCurrentIndex(1);
  EXPECT_EQ(refresh->Plan().Interval(), 1000ms);
  SaveScreenshot(&window, "refresh_choice");

  refresh->SetInterval(1ms);
  FindControl<QPushButton>(&window, "按钮2")->click();
  ASSERT_TRUE(WaitUntil([&] { return Count(server, "&two=") >= 5; }));
  EXPECT_EQ(most.load(), 1);

  // Minimised: the running query ends and nothing new is scheduled until the window is back.
  window.setWindowState(Qt::WindowMinimized);
  ASSERT_TRUE(WaitUntil([&] { return !refresh->Plan().Running(Control::按钮2); }));
  EXPECT_FALSE(refresh->Scheduled());
  window.setWindowState(Qt::WindowNoState);
  ShowActive(&window);
  EXPECT_TRUE(refresh->Scheduled() || refresh->Plan().Running(Control::按钮2));

  // A new code stops the refresh until the next press.
  FindControl<QLineEdit>(&window, "编辑框2")->setText("000002");
  ASSERT_TRUE(WaitUntil([&] { return !refresh->Plan().Running(Control::按钮2); }));
  EXPECT_FALSE(refresh->Scheduled());
  size_t stopped = Count(server, "&two=");
  FindControl<QPushButton>(&window, "按钮2")->click();
  ASSERT_TRUE(WaitUntil([&] { return Count(server, "&two=000002") >= 3; }));
  EXPECT_GE(Count(server, "&two="), stopped + 3);
  EXPECT_EQ(most.load(), 1);
  refresh->SetInterval(0ms);
  EXPECT_TRUE(WorkersDone());
}

TEST(Everyday, StatusLineShowsEachViewsLastRequest) {
  FixtureServer server(Answer);  // the big-order query gets no reply text: a failure
  MainWindow window(SettingsFor(server));
  ShowActive(&window);
  auto* status = window.findChild<QLabel*>(QStringLiteral("statusLine"));
  ASSERT_NE(status, nullptr);
  EXPECT_GE(status->mapTo(&window, QPoint(0, 0)).y(), 620);  // below the form, on the added strip
  EXPECT_EQ(window.height(), 620 + kStripHeight);
  FindControl<QPushButton>(&window, "按钮2")->click();
  FindControl<QPushButton>(&window, "按钮1")->click();
  ASSERT_TRUE(WaitUntil([&] {
    return status->toolTip().contains(QString::fromUtf8("十档")) &&
           status->toolTip().contains(QString::fromUtf8("大单"));
  }));
  QStringList lines = status->toolTip().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("十档 "))) << lines[0].toStdString();
  EXPECT_FALSE(lines[0].contains(QString::fromUtf8("失败")));
  // An empty reply arrived: a failure in words, with no claim that the service is unreachable.
  EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8(" 失败：无可显示的数据"))) << lines[1].toStdString();
  EXPECT_EQ(status->text(), lines.join(QStringLiteral("   ")));  // what screen readers read
  EXPECT_FALSE(status->text().contains("SECRET-KEY-42"));
  EXPECT_FALSE(status->toolTip().contains("SECRET-KEY-42"));
  SaveScreenshot(&window, "status_line");
  EXPECT_TRUE(WorkersDone());
}

TEST(Everyday, ExportWritesTheVisibleRowsAsCsv) {
  MainWindow window(Settings{"http://127.0.0.1:1/", "k", "", ""});
  window.show();
  QtWindowOps& ops = window.Ops();
  const std::vector<std::vector<std::string>> rows = {
      {"1", "09:30:01", "10.00", "5", "\xC2\xF2\xC5\xCC"},  // 买盘
      {"2", "a,b", "say \"x\"", "-1.5", "=cmd"}};
  for (const auto& cells : rows) {
    int row = ops.ListInsertRow(Control::超级列表框_大单);
    for (int c = 0; c < 5; ++c) ops.ListSetCell(Control::超级列表框_大单, row, c, cells[c]);
  }
  auto* view = FindControl<QTreeView>(&window, "超级列表框_大单");
  ASSERT_EQ(view->actions().size(), 1);
  EXPECT_EQ(view->actions()[0]->text(), QString::fromUtf8("导出CSV…"));
  EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
  for (const char* list : {"超级列表框_逐笔", "超级列表框_逐笔1"}) {
    EXPECT_EQ(FindControl<QTreeView>(&window, list)->actions().size(), 1) << list;
  }

  QTemporaryDir dir;
  QString path = dir.filePath("big.csv");
  QString error;
  ASSERT_TRUE(ExportListCsv(ListTable(*view->model()), path, &error)) << error.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(),
            "\xEF\xBB\xBF"
            "序号,时间,价格,量(手),买卖性质\r\n"
            "1,09:30:01,10.00,5,买盘\r\n"
            "2,\"a,b\",\"say \"\"x\"\"\",-1.5,'=cmd\r\n");

  EXPECT_FALSE(ExportListCsv(ListTable(*view->model()), dir.filePath("missing/big.csv"), &error));
  EXPECT_FALSE(error.isEmpty());
}

// An export while a press's fill is adding rows writes the rows as they stood when the export
// began, although more arrive while the file dialog is open, and tells the user the list was not
// complete.
TEST(Everyday, ExportDuringAFillWritesTheRowsAtItsStartAndSaysSo) {
  constexpr Control kList = Control::超级列表框_逐笔;
  MainWindow window(Settings{"http://127.0.0.1:1/", "k", "", ""});
  window.show();
  QtWindowOps& ops = window.Ops();
  const DisplayTicket ticket = ops.BeginDisplay(View::kTicks);
  auto addRows = [&](int from, int to) {
    std::thread worker([&] {
      for (int done = from; done <= to; ++done) {
        TickRow row;
        row.cells[0] = "t" + std::to_string(done);
        ops.PostDisplay(ticket, [row, done](WindowOps& w) { AddTickRow(w, kList, row, done, 5); });
      }
    });
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return ops.Model(kList)->rowCount() == to; }));
  };
  addRows(1, 3);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ticks.csv"));
  QString note;
  // The dialogs run their own event loops: answer them from there, the file dialog only after
  // the fill has added its last rows.
  std::function<void()> answer = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      addRows(4, 5);
      // Typed into the name box, as a user would: the file goes to the test's own folder.
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (name == nullptr) {
        ADD_FAILURE() << "the file dialog has no name box";
        QMetaObject::invokeMethod(files, "reject");
        return;
      }
      name->setText(path);
      QMetaObject::invokeMethod(files, "accept");  // as the save button does
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      note = box->text();
      box->accept();
      return;
    }
    QTimer::singleShot(10, answer);
  };
  QTimer::singleShot(10, answer);
  auto* view = FindControl<QTreeView>(&window, "超级列表框_逐笔");
  view->actions()[0]->trigger();

  EXPECT_EQ(ops.Model(kList)->rowCount(), 5);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines =
      QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);  // the titles and the three rows there were
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("3,t3,"))) << lines[3].toStdString();
  EXPECT_TRUE(note.contains(QStringLiteral("3/5"))) << note.toStdString();
  EXPECT_TRUE(note.contains(U("仍在填充"))) << note.toStdString();
}

}  // namespace
}  // namespace tenlevel
