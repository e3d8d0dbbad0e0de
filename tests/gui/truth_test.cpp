// The window tells the truth: the book and the lists are legible at the default size, a refresh
// keeps the reader's place, every pane names its stock and shows when its data is not current,
// failures are shown in words, and Esc cancels a query that hangs.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeView>
#include <atomic>

#include "runtime/workers.h"
#include "frozen_sim.h"
#include "gui/list_upkeep.h"
#include "gui/main_window.h"
#include "gui/pane_tags.h"
#include "gui/qt_window_ops.h"
#include "gui/theme.h"
#include "gui_test_support.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// Finds the status label by object name; it returns null if no such label exists.
QLabel* StatusOf(QWidget* window) {
  return window->findChild<QLabel*>(QStringLiteral("statusLine"));
}

// The dynamic_cast yields null when the named object is missing or is not a PaneTags, which the
// tests assert before use.
PaneTags* TagsOf(QWidget* window) {
  return dynamic_cast<PaneTags*>(window->findChild<QObject*>(QStringLiteral("paneTags")));
}

// A ten-level reply for `code` as GBK bytes (this file is UTF-8 text); the name is "名称".
std::string Book(const std::string& code) {
  return code +
         ",\xC3\xFB\xB3\xC6,10.00,x,x,x,10.50,11.00,9.00|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10"
         "[10.49/100]a1,a2,a3,a4,a5,a6,a7,a8,a9,a10";
}

// The code a service body asks for.
std::string CodeOf(const std::string& body) {
  // Takes the text between the first '=' and the next '&': "&da=000001&x" gives "000001", and with
  // no '&' after it, npos makes substr take the rest. With no '=' at all, npos + 1 wraps to 0 and
  // the search starts at the front.
  size_t at = body.find('=') + 1;
  return body.substr(at, body.find('&', at) - at);
}

TEST(Truth, BookAndListsAreLegibleAtTheDefaultSize) {
  FrozenSim sim;
  ASSERT_TRUE(sim.Ok());
  MainWindow window(sim.settings);
  window.show();
  // Starts all three queries, then waits until the book reaches 买⑩ and the two lists hold more
  // than 20 and at least 50 rows.
  for (const char* button : {"按钮2", "按钮1", "按钮3"}) {
    FindControl<QPushButton>(&window, button)->click();
  }
  auto* book = FindControl<QTextEdit>(&window, "超级编辑框_十档数据");
  const char* lists[] = {"超级列表框_大单", "超级列表框_逐笔"};
  ASSERT_TRUE(WaitUntil([&] {
    return book->toPlainText().contains(U("买⑩")) &&
           FindControl<QTreeView>(&window, lists[0])->model()->rowCount() > 20 &&
           FindControl<QTreeView>(&window, lists[1])->model()->rowCount() >= 50;
  }));
  // Waiting for the workers and then processing events lets the final texts lay out before
  // anything is measured.
  ASSERT_TRUE(WorkersDone());
  QApplication::processEvents();

  // The whole book, from the name line to 买⑩, inside the box; no line wraps.
  QAbstractTextDocumentLayout* layout = book->document()->documentLayout();
  // Each block must lay out as one line and end at or above the viewport's bottom, so the book
  // needs neither wrapping nor scrolling.
  const int visible = book->viewport()->height();
  int blocks = 0;
  for (QTextBlock block = book->document()->begin(); block.isValid(); block = block.next()) {
    ++blocks;
    EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    EXPECT_LE(layout->blockBoundingRect(block).bottom(), visible) << block.text().toStdString();
  }
  EXPECT_EQ(blocks, 26);
  EXPECT_TRUE(book->document()->lastBlock().text().contains(U("买⑩")));
  EXPECT_FALSE(book->verticalScrollBar()->isVisible());

  // The widest texts a tick row can hold, whatever the simulated day happened to give.
  QtWindowOps& ops = window.Ops();
  // The row goes in through the window's own ops, so the width checks below cover these texts as
  // well as the simulated data; c + 1 skips column 0, which the checks also skip.
  int row = ops.ListInsertRow(Control::超级列表框_逐笔);
  // The literal is split after "\xD5\xC7" because the following "1" is a hex digit and would
  // otherwise continue that escape.
  const char* widest[] = {"09:59:54",
                          "1234.56",
                          "\xD5\xC7"
                          "10.0%",
                          "123456",
                          "12345.67\xCD\xF2",
                          "\xC2\xF4\xB3\xF6(\xCC\xD8\xB4\xF3)"};  // 涨10.0%, 万, 卖出(特大)
  for (int c = 0; c < 6; ++c) ops.ListSetCell(Control::超级列表框_逐笔, row, c + 1, widest[c]);
  QApplication::processEvents();

  // Every column title and cell inside its column; the columns inside the viewport.
  for (const char* name : lists) {
    auto* view = FindControl<QTreeView>(&window, name);
    QHeaderView* header = view->header();
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << name;
    const QFontMetrics metrics(view->font());
    // For each column: its right edge must be inside the viewport, the title's advance plus
    // TitlePadding must fit the section, and each cell's advance plus CellPadding must fit it too;
    // ASSERT stops at the first cell that overflows.
    for (int column = 1; column < header->count(); ++column) {
      EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                view->viewport()->width())
          << name << " column " << column;
      const int padding = ListUpkeep::CellPadding(view);
      QString title = view->model()->headerData(column, Qt::Horizontal).toString();
      EXPECT_LE(
          QFontMetrics(header->font()).horizontalAdvance(title) + ListUpkeep::TitlePadding(view),
          header->sectionSize(column))
          << name << " " << title.toStdString();
      for (int row = 0; row < view->model()->rowCount(); ++row) {
        QString cell = view->model()->index(row, column).data().toString();
        ASSERT_LE(metrics.horizontalAdvance(cell) + padding, header->sectionSize(column))
            << name << " " << cell.toStdString();
      }
    }
  }
  SaveScreenshot(&window, "legible");
}

TEST(Truth, ARefreshKeepsTheSelectedRowAndTheScrollPosition) {
  std::atomic<int> fills{0};
  FixtureServer server([&](const FixtureRequest& request) {
    FixtureReply reply;
    // Only "&da=" bodies get records; any other query gets an empty reply.
    if (!request.body.starts_with("&da=")) return reply;
    // Each reply has one more trade on top, so the rows move down by one.
    int extra = fills++;
    for (int i = extra + 60; i > 0; --i) {
      reply.body += "09:" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 50) +
                    ",10." + std::to_string(10 + i) + "," + std::to_string(100 + i) + ",x|";
    }
    return reply;
  });
  MainWindow window(Settings{server.BaseUrl(), "k", "", ""});
  window.show();
  auto* view = FindControl<QTreeView>(&window, "超级列表框_大单");
  auto* button = FindControl<QPushButton>(&window, "按钮1");
  button->click();
  ASSERT_TRUE(WaitUntil([&] { return view->model()->rowCount() == 60; }));
  ASSERT_TRUE(WorkersDone());
  QApplication::processEvents();
  // The scroll value is set again after choosing the row, so 10 is the position the refresh must
  // keep whatever selecting did to it.
  view->verticalScrollBar()->setValue(10);
  view->setCurrentIndex(view->model()->index(15, 1));
  view->verticalScrollBar()->setValue(10);
  // Column 2 of the chosen row is kept to recognise the same trade after the shift.
  const QString selected = view->model()->index(15, 2).data().toString();

  button->click();
  ASSERT_TRUE(WaitUntil([&] { return view->model()->rowCount() == 61; }));
  ASSERT_TRUE(WorkersDone());
  QApplication::processEvents();
  EXPECT_EQ(view->verticalScrollBar()->value(), 10);
  QModelIndexList rows = view->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].row(), 16);  // the same trade, one row further down
  EXPECT_EQ(view->model()->index(16, 2).data().toString(), selected);
}

TEST(Truth, EnterFollowsTheCodeAndOtherCodesAreMarked) {
  FixtureServer server([](const FixtureRequest& request) {
    FixtureReply reply;
    std::string code = CodeOf(request.body);
    // "&two=" bodies get a book for the asked code and "&da=" bodies one record built from the
    // code, so each pane's tag can show which code it holds.
    if (request.body.starts_with("&two=")) reply.body = Book(code);
    if (request.body.starts_with("&da=")) reply.body = "09:30:01,10.50," + code.substr(3) + ",x|";
    return reply;
  });
  MainWindow window(Settings{server.BaseUrl(), "k", "", ""});
  window.show();
  auto* code = FindControl<QLineEdit>(&window, "编辑框2");
  PaneTags* tags = TagsOf(&window);
  ASSERT_NE(tags, nullptr);
  FindControl<QPushButton>(&window, "按钮2")->click();
  FindControl<QPushButton>(&window, "按钮1")->click();
  ASSERT_TRUE(WaitUntil([&] {
    return tags->Tag(View::kTenLevels)->text() == U("600123 名称") &&
           tags->Tag(View::kBigOrders)->text().startsWith(U("600123"));
  }));
  EXPECT_FALSE(tags->Dimmed(View::kTenLevels));
  // A view that was never queried shows no tag at all.
  EXPECT_TRUE(tags->Tag(View::kOrderQueue)->isHidden());  // never queried: no tag

  // Typing a new code without Enter dims both tags, keeps their old code in the text and names the
  // new code in the tooltip.
  code->setText(QStringLiteral("000001"));
  for (View view : {View::kTenLevels, View::kBigOrders}) {
    EXPECT_TRUE(tags->Dimmed(view));
    EXPECT_TRUE(tags->Tag(view)->text().startsWith(U("600123")));
    EXPECT_TRUE(tags->Tag(view)->toolTip().contains(U("000001")));
  }
  ASSERT_TRUE(WorkersDone());
  // Only the requests after this point count; each body is cut to 11 characters, the length of
  // both "&two=000001" and "&da=000001&". They are sorted because the two queries may arrive in
  // either order.
  const size_t before = server.Requests().size();
  QTest::keyClick(code, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] {
    return tags->Tag(View::kTenLevels)->text() == U("000001 名称") &&
           tags->Tag(View::kBigOrders)->text() == U("000001 名称");
  }));
  ASSERT_TRUE(WorkersDone());
  std::vector<std::string> bodies;
  for (size_t i = before; i < server.Requests().size(); ++i) {
    bodies.push_back(server.Requests()[i].body.substr(0, 11));
  }
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{"&da=000001&", "&two=000001"}));
  EXPECT_FALSE(tags->Dimmed(View::kTenLevels));
  EXPECT_FALSE(tags->Dimmed(View::kBigOrders));
  // Screen readers read the tag, and the code box by its label.
  EXPECT_EQ(
      QAccessible::queryAccessibleInterface(tags->Tag(View::kTenLevels))->text(QAccessible::Name),
      U("000001 名称"));
  // The code box is read by its label's text.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(code)->text(QAccessible::Name), U("股票代码："));
}

TEST(Truth, AFailureIsShownInWordsAndTheBookIsKeptAsStale) {
  FixtureServer server([](const FixtureRequest& request) {
    FixtureReply reply;
    // Only 600123 gets a book; any other code gets a 404 with the GBK error text.
    if (CodeOf(request.body) == "600123") {
      reply.body = Book("600123");
    } else {
      reply.status = 404;
      reply.body = "\xB4\xED\xCE\xF3\xA3\xBA\xB4\xFA\xC2\xEB\xCE\xDE\xD0\xA7";  // 错误：代码无效
    }
    return reply;
  });
  MainWindow window(Settings{server.BaseUrl(), "k", "", ""});
  window.show();
  auto* code = FindControl<QLineEdit>(&window, "编辑框2");
  auto* book = FindControl<QTextEdit>(&window, "超级编辑框_十档数据");
  PaneTags* tags = TagsOf(&window);
  // The first Enter queries the box's starting code, and the wait for 名称 shows that code got a
  // book.
  QTest::keyClick(code, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return book->toPlainText().contains(U("名称")); }));
  ASSERT_TRUE(WorkersDone());
  const QString shown = book->toPlainText();

  code->setText(QStringLiteral("999999"));
  QTest::keyClick(code, Qt::Key_Return);
  QLabel* status = StatusOf(&window);
  ASSERT_TRUE(WaitUntil([&] { return status->text().contains(U("失败")); }));
  // The failure line must name the view, quote the body and the HTTP status, and leave out the
  // elapsed time.
  EXPECT_TRUE(status->text().contains(U("十档 ")));
  EXPECT_TRUE(status->text().endsWith(U(" 失败：错误：代码无效（HTTP 404）")))
      << status->text().toStdString();
  EXPECT_FALSE(status->text().contains(U("用时")));
  EXPECT_EQ(book->toPlainText(), shown);        // the book keeps the last one it showed...
  EXPECT_TRUE(tags->Dimmed(View::kTenLevels));  // ...marked as not current
  EXPECT_TRUE(tags->Tag(View::kTenLevels)->text().startsWith(U("600123")));
  EXPECT_TRUE(tags->Tag(View::kTenLevels)->toolTip().contains(U("错误：代码无效")));
  SaveScreenshot(&window, "failure");
}

TEST(Truth, AHungServiceShowsWaitingAndEscCancels) {
  std::atomic<bool> hang{true};
  FixtureServer server([&](const FixtureRequest&) {
    FixtureReply reply;
    // kSilence leaves each request unanswered while hang is true; hang is atomic because the
    // server's thread reads it.
    if (hang)
      reply.fault = FixtureFault::kSilence;
    else
      reply.body = Book("600123");
    return reply;
  });
  MainWindow window(Settings{server.BaseUrl(), "k", "", ""});
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  PaneTags* tags = TagsOf(&window);
  QLabel* status = StatusOf(&window);
  FindControl<QPushButton>(&window, "按钮2")->click();
  // While the query hangs, both the status line and the ten-level tag must say it is waiting.
  ASSERT_TRUE(WaitUntil([&] { return status->text().contains(U("十档 查询中")); }));
  EXPECT_TRUE(tags->Tag(View::kTenLevels)->text().contains(U("查询中")));

  // Esc goes to the window, not to a control, and must cancel the hanging query.
  QTest::keyClick(&window, Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return status->text().contains(U("已取消")); }));
  ASSERT_TRUE(WorkersDone());
  EXPECT_TRUE(tags->Tag(View::kTenLevels)->toolTip().endsWith(U("已取消")))
      << tags->Tag(View::kTenLevels)->toolTip().toStdString();
  // Still usable: the next query runs and shows.
  hang = false;
  // After the cancel the same button must run a fresh query that shows normally and clears the
  // cancelled note.
  FindControl<QPushButton>(&window, "按钮2")->click();
  ASSERT_TRUE(WaitUntil([&] { return tags->Tag(View::kTenLevels)->text() == U("600123 名称"); }));
  EXPECT_FALSE(status->text().contains(U("已取消")));
}

TEST(Truth, StandardDialogsSpeakChinese) {
  // Checks the translation through both tr and translate with the "QFileDialog" context, so it
  // must come from the translations that were installed.
  ASSERT_TRUE(InstallTranslations(*qApp));
  EXPECT_NE(QFileDialog::tr("&Save"), QStringLiteral("&Save"));
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "&Save"), QStringLiteral("&Save"));
}

}  // namespace
}  // namespace tenlevel
