// The workspace around the form: the watchlist dock, the growing window and what the window
// remembers between runs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "gui/main_window.h"
#include "gui/watchlist_dock.h"
#include "gui/watchlist_model.h"
#include "gui/window_state.h"
#include "gui_test_support.h"
#include "runtime/workers.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// A quote service whose prices the test sets; "/list=" lines for the codes it knows, `=""` for
// the others; it can be made to fail.
struct QuoteService {
  // Guards prices, which the test changes while the server thread reads them; failing and lists
  // are atomics for the same cross-thread use.
  std::mutex mutex;
  std::map<std::string, double> prices;  // by code
  std::atomic<bool> failing{false};
  std::atomic<int> lists{0};
  // Any non-GET request gets an empty reply. Each GET bumps lists even while failing, so a test
  // can tell a refresh reached the server.
  FixtureServer server{[this](const FixtureRequest& request) {
    FixtureReply reply;
    if (request.method != "GET") return reply;  // the data service: nothing
    ++lists;
    if (failing) {
      reply.status = 500;
      return reply;
    }
    // The symbols follow the first '='. Each is 8 characters, a 2-letter prefix and 6 digits,
    // followed by a comma, hence the step of 9. The prefix is dropped before the lookup, so
    // sh000001 and sz000001 both find the price of "000001".
    std::string symbols = request.target.substr(request.target.find('=') + 1);
    std::lock_guard lock(mutex);
    for (size_t at = 0; at < symbols.size(); at += 9) {
      std::string symbol = symbols.substr(at, 8), code = symbol.substr(2);
      auto it = prices.find(code);
      // A code without a price still gets a line, with an empty quoted value.
      reply.body += "var hq_str_" + symbol + "=\"";
      if (it != prices.end()) {
        char fields[512];
        // The test's price fills six slots of the line; every other field is fixed.
        std::snprintf(fields, sizeof fields,
                      "\xC3\xFB%s,10.00,10.00,%.2f,%.2f,9.80,%.2f,%.2f,123400,1234567,"
                      "100,%.2f,200,9.98,300,9.97,400,9.96,500,9.95,"
                      "100,%.2f,200,10.02,300,10.03,400,10.04,500,10.05,2026-12-13,10:00:00,00",
                      code.c_str(), it->second, it->second, it->second, it->second, it->second,
                      it->second);
        reply.body += fields;
      }
      reply.body += "\";\n";
    }
    return reply;
  }};
  // Both the data URL and the quote host point at this one server.
  Settings settings{server.BaseUrl(), "k", "127.0.0.1:" + std::to_string(server.Port()), ""};
};

TEST(Workspace, WatchlistAddsRemovesAndOpensCodes) {
  QuoteService quotes;
  quotes.prices = {{"600123", 10.5}, {"000001", 9.5}};
  MainWindow window(quotes.settings);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  WatchlistDock* dock = window.Watchlist();
  WatchlistModel* model = dock->Model();
  // The dock starts hidden and F9 shows it.
  EXPECT_TRUE(dock->isHidden());
  QTest::keyClick(&window, Qt::Key_F9);
  EXPECT_TRUE(dock->isVisible());

  // Ctrl+D adds the code in the box, 600123, which therefore comes first.
  QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);  // the code in the box
  dock->AddCode(QStringLiteral("000001"));
  dock->AddCode(QStringLiteral("000001"));  // listed already
  dock->AddCode(QStringLiteral("12345x"));  // not a code
  dock->AddCode(QStringLiteral("999999"));  // unknown to the service
  // The duplicate and the non-code are dropped; the code the service does not know is kept, and
  // its name reads 无数据.
  EXPECT_EQ(model->Codes(), (QStringList{"600123", "000001", "999999"}));
  ASSERT_TRUE(WaitUntil([&] {
    return model->index(1, WatchlistModel::kPrice).data().toString() == "9.50" &&
           !dock->Refreshing();
  }));
  EXPECT_EQ(model->index(0, WatchlistModel::kName).data().toString(), U("名600123"));
  EXPECT_EQ(model->index(2, WatchlistModel::kName).data().toString(), U("无数据"));
  // A price of 10.5 against the 10.00 in the fixed fields gives (10.5 − 10) / 10 = +5.00%.
  EXPECT_EQ(model->index(0, WatchlistModel::kPercent).data().toString(), "+5.00%");
  EXPECT_EQ(
      model->index(0, WatchlistModel::kPercent).data(Qt::ForegroundRole).value<QColor>().red(),
      0xD0);  // up in red

  // Dragging a row above another reorders the list; the order is remembered.
  std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(2, 0)}));
  // Dropping row 2's data at row 0 moves 999999 to the top; the drop at row −1 below puts it after
  // the last row again.
  model->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {});
  EXPECT_EQ(model->Codes(), (QStringList{"999999", "600123", "000001"}));
  // The new order is in WindowState straight after the drop.
  EXPECT_EQ(WindowState().Watchlist(), model->Codes());
  dragged.reset(model->mimeData({model->index(0, 0)}));
  model->dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, {});  // below the last row
  ASSERT_EQ(model->Codes(), (QStringList{"600123", "000001", "999999"}));

  // Delete removes the selected row; a double click opens a code in the form.
  QTableView* view = dock->View();
  // Delete acts on the selected row, so 999999 goes.
  view->setFocus();
  view->selectRow(2);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(model->Codes(), (QStringList{"600123", "000001"}));
  auto* code = FindControl<QLineEdit>(&window, "编辑框2");
  const size_t before = quotes.server.Requests().size();
  // Double-clicking row 1 copies 000001 into the box and must lead to a "&two=000001" query.
  emit view->doubleClicked(model->index(1, 0));
  EXPECT_EQ(code->text(), "000001");
  ASSERT_TRUE(WaitUntil([&] {
    for (size_t i = before; i < quotes.server.Requests().size(); ++i) {
      if (quotes.server.Requests()[i].body.starts_with("&two=000001")) return true;
    }
    return false;
  }));

  // A symbol names what the bare code cannot: the Shanghai index beside the Shenzhen stock. It
  // has nothing to open in the form.
  dock->AddCode(QStringLiteral("sh000001"));
  // The refresh request shows the bare codes sent with a prefix, 600123 as sh600123 and 000001 as
  // sz000001, beside the symbol as typed.
  dock->AddCode(QStringLiteral("sz600123"));  // no board lists it
  EXPECT_EQ(model->Codes(), (QStringList{"600123", "000001", "sh000001"}));
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<FixtureRequest> requests = quotes.server.Requests();
    return !dock->Refreshing() &&
           std::any_of(requests.begin(), requests.end(), [](const FixtureRequest& request) {
             return request.target == "/list=sh600123,sz000001,sh000001";
           });
  }));
  // Double-clicking the symbol row leaves the box as it was.
  emit view->doubleClicked(model->index(2, 0));
  EXPECT_EQ(code->text(), "000001");
  ASSERT_TRUE(WorkersDone());
}

TEST(Workspace, ARefreshKeepsTheSortAndTheSelectionAndAFailureKeepsTheValues) {
  QuoteService quotes;
  quotes.prices = {{"600100", 10.1}, {"600200", 10.2}, {"600300", 10.3}};
  MainWindow window(quotes.settings);
  window.show();
  WatchlistDock* dock = window.Watchlist();
  WatchlistModel* model = dock->Model();
  for (const char* c : {"600100", "600200", "600300"}) dock->AddCode(QString::fromLatin1(c));
  ASSERT_TRUE(WaitUntil([&] {
    return !dock->Refreshing() &&
           model->index(2, WatchlistModel::kPrice).data().toString() == "10.30";
  }));
  // Highest price first; the reader picks 600200.
  QHeaderView* header = dock->View()->horizontalHeader();
  // Emitting the header signal twice sorts by price high to low, as the title clicks in the next
  // test show.
  header->sectionClicked(WatchlistModel::kPrice);
  header->sectionClicked(WatchlistModel::kPrice);
  ASSERT_EQ(model->CodeAt(0), "600300");
  dock->View()->selectRow(1);
  ASSERT_EQ(model->CodeAt(1), "600200");

  {
    // The lock keeps the server thread from reading prices mid-change.
    std::lock_guard lock(quotes.mutex);
    quotes.prices["600200"] = 10.9;  // now the highest
  }
  dock->RefreshNow();
  // After the refresh, 600200 rises to the top by the sort, is flashing and stays selected, while
  // Codes keeps the order the user added.
  ASSERT_TRUE(WaitUntil([&] { return model->CodeAt(0) == "600200" && !dock->Refreshing(); }));
  EXPECT_EQ(model->CodeAt(1), "600300");
  EXPECT_TRUE(model->Flashing(0));  // its price changed
  QModelIndexList selected = dock->View()->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(model->CodeAt(selected[0].row()), "600200");  // the same stock stays selected
  EXPECT_EQ(model->Codes(), (QStringList{"600100", "600200", "600300"}));  // the user's order

  quotes.failing = true;
  // The count before this refresh; the wait needs one more list request so the failed reply has
  // been handled.
  const int lists = quotes.lists;
  dock->RefreshNow();
  ASSERT_TRUE(WaitUntil([&] { return quotes.lists > lists && !dock->Refreshing(); }));
  // After the failure the last price stays and the row is marked stale; the status line names the
  // watchlist and the HTTP 500.
  EXPECT_EQ(model->index(0, WatchlistModel::kPrice).data().toString(), "10.90");
  EXPECT_TRUE(model->Stale(0));
  auto* status = window.findChild<QLabel*>(QStringLiteral("statusLine"));
  EXPECT_TRUE(status->text().contains(U("自选 "))) << status->text().toStdString();
  EXPECT_TRUE(status->text().contains(U("失败：HTTP 500"))) << status->text().toStdString();
  ASSERT_TRUE(WorkersDone());
}

// Clicks the title of `column` as a user does.
void ClickTitle(QTableView* view, int column) {
  // Clicks the middle of the section through the header's viewport, so it goes through the
  // header's mouse handling rather than a direct signal.
  QHeaderView* header = view->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

TEST(Workspace, TitleClicksSortRisingThenFallingThenBackToTheUsersOrderWithEveryColumnWhole) {
  QuoteService quotes;
  quotes.prices = {{"600100", 10.2}, {"600200", 10.3}, {"600300", 10.1}};
  MainWindow window(quotes.settings);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  WatchlistDock* dock = window.Watchlist();
  WatchlistModel* model = dock->Model();
  for (const char* c : {"600100", "600200", "600300"}) dock->AddCode(QString::fromLatin1(c));
  ASSERT_TRUE(WaitUntil([&] {
    return !dock->Refreshing() &&
           model->index(2, WatchlistModel::kPrice).data().toString() == "10.10";
  }));
  // Reads the displayed order row by row through CodeAt, while Codes keeps the user's order.
  auto order = [&] {
    QStringList codes;
    for (int row = 0; row < model->rowCount(); ++row) codes << model->CodeAt(row);
    return codes;
  };
  QHeaderView* header = dock->View()->horizontalHeader();
  struct Step {
    QStringList shown;
    int indicator;
    Qt::SortOrder order;
  } steps[] = {{{"600300", "600100", "600200"}, WatchlistModel::kPrice, Qt::AscendingOrder},
               {{"600200", "600100", "600300"}, WatchlistModel::kPrice, Qt::DescendingOrder},
               {{"600100", "600200", "600300"}, -1, Qt::AscendingOrder},
               {{"600300", "600100", "600200"}, WatchlistModel::kPrice, Qt::AscendingOrder}};
  // With prices 10.2, 10.3 and 10.1, clicks cycle rising (600300 first), falling, then unsorted
  // with no indicator (−1), then rising again.
  for (const Step& step : steps) {
    ClickTitle(dock->View(), WatchlistModel::kPrice);
    EXPECT_EQ(order(), step.shown);
    EXPECT_EQ(header->sortIndicatorSection(), step.indicator);
    // The indicator's order is checked only while an indicator is shown.
    if (step.indicator >= 0) {
      EXPECT_EQ(header->sortIndicatorOrder(), step.order);
    }
  }
  EXPECT_EQ(model->Codes(), (QStringList{"600100", "600200", "600300"}));

  // At the width it opens with, no column scrolls out of view and every text fits its column.
  QApplication::processEvents();
  EXPECT_GE(dock->width(), dock->PreferredWidth());
  EXPECT_EQ(dock->View()->horizontalScrollBar()->maximum(), 0);
  const QFontMetrics metrics(dock->View()->font());
  // Every text must be strictly narrower than its section.
  for (int column = 0; column < WatchlistModel::kColumns; ++column) {
    for (int row = 0; row < model->rowCount(); ++row) {
      const QString text = model->index(row, column).data().toString();
      EXPECT_LT(metrics.horizontalAdvance(text), header->sectionSize(column)) << text.toStdString();
    }
  }
  ASSERT_TRUE(WorkersDone());
}

TEST(Workspace, PanesGrowWithTheWindowAndKeepTheFormAtItsSize) {
  MainWindow window(Settings{"http://127.0.0.1:1/", "k", "", ""});
  window.show();
  QApplication::processEvents();
  auto* list = FindControl<QTreeView>(&window, "超级列表框_大单");
  auto* book = FindControl<QTextEdit>(&window, "超级编辑框_十档数据");
  auto* button = FindControl<QWidget>(&window, "按钮2");
  // The default places; after growing the window by 300 × 200, the list widens and both panes gain
  // exactly 200 in height (440 to 640, 432 to 632) while the button keeps its size.
  EXPECT_EQ(list->geometry(), QRect(8, 16, 264, 440));
  EXPECT_EQ(book->geometry(), QRect(8, 24, 192, 432));
  const QRect buttonAt = button->geometry();
  window.resize(window.width() + 300, window.height() + 200);
  QApplication::processEvents();
  EXPECT_GT(list->width(), 264);
  EXPECT_EQ(list->height(), 640);
  EXPECT_EQ(book->height(), 632);
  EXPECT_EQ(button->size(), buttonAt.size());
}

TEST(Workspace, TheWindowRemembersAndForgivesADamagedFile) {
  {
    // This window's state is saved when it closes; the next window must read back the code,
    // interval, tab, watchlist and size.
    MainWindow window(Settings{"http://127.0.0.1:1/", "k", "", ""});
    window.show();
    FindControl<QLineEdit>(&window, "编辑框2")->setText(QStringLiteral("000002"));
    window.findChild<QComboBox*>(QStringLiteral("refreshInterval"))->setCurrentIndex(2);
    FindControl<QTabWidget>(&window, "选择夹1")->setCurrentIndex(1);
    window.Watchlist()->Model()->Add(QStringLiteral("600123"));
    window.Watchlist()->Model()->Add(QStringLiteral("000001"));
    window.resize(1200, 700);
    window.close();
  }
  {
    MainWindow window(Settings{"http://127.0.0.1:1/", "k", "", ""});
    EXPECT_EQ(FindControl<QLineEdit>(&window, "编辑框2")->text(), "000002");
    EXPECT_EQ(
        window.findChild<QComboBox*>(QStringLiteral("refreshInterval"))->currentData().toInt(), 3);
    EXPECT_EQ(FindControl<QTabWidget>(&window, "选择夹1")->currentIndex(), 1);
    EXPECT_EQ(window.Watchlist()->Model()->Codes(), (QStringList{"600123", "000001"}));
    EXPECT_EQ(window.size(), QSize(1200, 700));
    window.close();
  }
  QFile file(WindowState::DefaultPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Every value in this file is damaged. The window falls back to code 600123, interval data 0 and
  // tab 0. The watchlist keeps 600123, 000001 and sh000001 in their first order and drops the
  // empties, the repeat, the non-codes and sz600123. The stray bytes at the end stop none of the
  // earlier keys from being read.
  file.write(
      "[window]\ngeometry=@ByteArray(\\x1\\x2garbage)\n[query]\ncode=12ab\nrefresh=7\n"
      "tab=9\n[watchlist]\ncodes=600123,,abc,600123,\\x0,000001,sh000001,sz600123\n"
      "\x01\x02\xff\xfe[[[\n");
  file.close();
  MainWindow window(Settings{"http://127.0.0.1:1/", "k", "", ""});
  EXPECT_EQ(FindControl<QLineEdit>(&window, "编辑框2")->text(), "600123");
  EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("refreshInterval"))->currentData().toInt(),
            0);
  EXPECT_EQ(FindControl<QTabWidget>(&window, "选择夹1")->currentIndex(), 0);
  EXPECT_EQ(window.Watchlist()->Model()->Codes(), (QStringList{"600123", "000001", "sh000001"}));
}

}  // namespace
}  // namespace tenlevel
