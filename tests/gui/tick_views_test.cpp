/*
 * Tests the tick list and the paged tick list against a local fixture server that answers POST
 * data queries with canned trade records and any other request with a single quote line. The first
 * test checks that switching to the second tab starts exactly one paged query, counted by the
 * "&page=" marker in request bodies, and that the tick button then fills only its own list. The
 * second test shortens the live refresh interval and polls the window repeatedly. On each poll it
 * checks that the list never holds other than its full row count and that the pane tag shows
 * progress without covering the list. It also checks that the server never handles two POSTs at
 * once, and that the selection and the scroll position survive the refreshes.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "gui/live_refresh.h"
#include "gui/main_window.h"
#include "gui/pane_tags.h"
#include "gui_test_support.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// Replies in plain ASCII, so they read the same in GBK. The first trade of each is a "中" one.
const char* const kTicks =
    "1|09:30:01.500|10.23|500|50000|0|0|2,2|09:30:02.000|10.24|100|1024|0|0|1";
// The paged reply begins with "2^^", which the test matches against the page-count label reading 2
// pages; "/" separates its two records.
const char* const kPage =
    "2^^a|b|09:30:01.500|10.23|500|50000|x|y|2/a|b|09:30:02.000|10.24|100|1024|x|y|1";

// Routes by method: a POST whose body contains "&page=" gets the paged reply, any other POST gets
// the plain ticks, and every other request gets one quote line.
FixtureReply Answer(const FixtureRequest& request) {
  FixtureReply reply;
  if (request.method == "POST") {
    reply.body = request.body.find("&page=") != std::string::npos ? kPage : kTicks;
  } else {
    // The line opens with 4 comma-separated fields; the loop appends fields 5 to 33 as zeros, 29
    // of them, so the line carries 33 fields in all.
    reply.body = "var hq_str_sh600123=\"n,10.50,10.48,10.55";
    for (int field = 5; field <= 33; ++field) reply.body += ",0";
    reply.body += "\";\n";
  }
  return reply;
}

// Counts only bodies holding "&page=", the same marker Answer routes on, so GET lookups and plain
// tick queries never count; the bool from the comparison adds 0 or 1.
size_t PageRequests(const FixtureServer& server) {
  size_t count = 0;
  for (const auto& request : server.Requests()) {
    count += request.body.find("&page=") != std::string::npos;
  }
  return count;
}

TEST(TickViews, TabSwitchStartsThePagedQueryAndTheTickButtonOnlyItsOwn) {
  FixtureServer server(&Answer);
  MainWindow window(
      Settings{server.BaseUrl(), "k", "127.0.0.1:" + std::to_string(server.Port()), ""});
  window.show();
  auto* tabs = FindControl<QTabWidget>(&window, "选择夹1");
  auto* pageList = FindControl<QTreeView>(&window, "超级列表框_逐笔1");
  auto* tickList = FindControl<QTreeView>(&window, "超级列表框_逐笔");

  // Selecting tab 1 alone must start the paged query; the wait ends once both records of kPage are
  // listed.
  tabs->setCurrentIndex(1);
  ASSERT_TRUE(WaitUntil([&] { return pageList->model()->rowCount() == 2; }));
  EXPECT_EQ(PageRequests(server), 1u);
  EXPECT_EQ(FindControl<QLabel>(&window, "总页数")->text(), QString::fromUtf8("总页数：2 页"));
  QAbstractItemModel* model = pageList->model();
  EXPECT_EQ(model->index(0, 6).data().toString(), QString::fromUtf8("买入(中)"));
  EXPECT_EQ(model->index(0, 3).data().toString(), QString::fromUtf8("涨0.7%"));
  EXPECT_EQ(model->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
  EXPECT_EQ(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255));
  // Row 0 carries a foreground colour while row 1 has none set at all, so the colouring differs by
  // row, not by column.
  EXPECT_FALSE(model->index(1, 1).data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(pageList->palette().color(QPalette::Highlight), QColor(255, 80, 128));
  EXPECT_EQ(pageList->palette().color(QPalette::HighlightedText), QColor(255, 255, 255));
  // Selecting row 0 puts the highlight colours checked just above into the screenshot.
  pageList->selectionModel()->select(model->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  SaveScreenshot(&window, "tick_page");

  // The tick button must bring tab 0 back to the front and fill its own list; the paged count
  // still being 1 shows it sent no paged query.
  FindControl<QPushButton>(&window, "按钮3")->click();
  EXPECT_EQ(tabs->currentIndex(), 0);
  ASSERT_TRUE(WaitUntil([&] { return tickList->model()->rowCount() == 2; }));
  EXPECT_EQ(tickList->model()->index(1, 6).data().toString(), QString::fromUtf8("卖出(小)"));
  EXPECT_EQ(PageRequests(server), 1u);  // page 0 came to the front without a paged query
  SaveScreenshot(&window, "ticks");
}

// Under the live refresh a tick list shows its whole previous rows, with the reader's selection
// and scroll position, until the new ones replace them in one step: no frame shows it empty or
// part-filled. The fill's progress shows on the pane's tag, beside the list; one refresh of the
// view runs at a time.
TEST(TickViews, LiveRefreshNeverShowsAPartListAndNeverOverlaps) {
  // Record i gets minute 30 + i / 60 and second i % 60, so with 60 rows all times fall in 09:30,
  // and prices run 10.00 to 10.59; each record ends with a comma, like the separator in kTicks.
  constexpr int kRows = 60;
  std::string ticks;
  for (int i = 0; i < kRows; ++i) {
    char record[64];
    std::snprintf(record, sizeof record, "%d|09:%02d:%02d.000|10.%02d|100|1000|0|0|1,", i,
                  30 + i / 60, i % 60, i);
    ticks += record;
  }
  // inFlight counts the POSTs the server is handling at this moment; most keeps the highest value
  // inFlight ever reached.
  std::atomic<int> inFlight{0}, most{0};
  FixtureServer server([&](const FixtureRequest& request) {
    if (request.method == "POST") {
      const int now = ++inFlight;
      int seen = most.load();
      // Raises most to now only while now is larger; a failed exchange reloads seen with the
      // current value and retries.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // Holding each POST open for 20 ms makes an overlapping second query show up as inFlight
      // reaching 2.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      --inFlight;
      FixtureReply reply;
      reply.body = ticks;
      return reply;
    }
    // Slowing every lookup by 2 ms stretches each refresh, so polls land while a fill is under
    // way.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // each lookup takes a while
    return Answer(request);
  });
  MainWindow window(
      Settings{server.BaseUrl(), "k", "127.0.0.1:" + std::to_string(server.Port()), ""});
  window.show();
  auto* list = FindControl<QTreeView>(&window, "超级列表框_逐笔");
  FindControl<QPushButton>(&window, "按钮3")->click();
  // Waits for the first full fill and for no worker to be live, so the selection and scroll set
  // next are not undone by that fill.
  ASSERT_TRUE(WaitUntil(
      [&] { return list->model()->rowCount() == kRows && ProgramWorkers().Live() == 0; }));
  list->selectionModel()->setCurrentIndex(
      list->model()->index(40, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  const int scroll = list->verticalScrollBar()->value();
  ASSERT_GT(scroll, 0);

  auto* refresh =
      dynamic_cast<LiveRefresh*>(window.findChild<QObject*>(QStringLiteral("liveRefresh")));
  auto* tags = dynamic_cast<PaneTags*>(window.findChild<QObject*>(QStringLiteral("paneTags")));
  ASSERT_NE(refresh, nullptr);
  ASSERT_NE(tags, nullptr);
  // The baseline request count; the wait below counts three refreshes from here.
  const size_t pressed = server.Requests().size();
  // A 1 ms interval makes refreshes start back to back.
  refresh->SetInterval(std::chrono::milliseconds(1));
  bool progressShown = false, progressOverList = false, whole = true;
  // The viewport's global rectangle, taken once here; the progress tag must never intersect it.
  const QRect listArea(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size());
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Latches false on the first poll that sees a row count other than kRows.
        whole = whole && list->model()->rowCount() == kRows;
        QLabel* tag = tags->Tag(View::kTicks);
        if (tag->isVisible() && tag->text().contains(QString::fromUtf8("查询中 "))) {
          if (!progressShown) SaveScreenshot(&window, "ticks_refreshing");
          progressShown = true;
          progressOverList =
              progressOverList ||
              QRect(tag->mapToGlobal(QPoint(0, 0)), tag->size()).intersects(listArea);
        }
        // The test counts a whole refresh as kRows + 1 requests, so the wait needs 3 × 61 = 183
        // requests past the baseline within 20000 ms.
        return server.Requests().size() >= pressed + 3 * (kRows + 1);  // three whole refreshes
      },
      20000));
  refresh->SetInterval(std::chrono::milliseconds(0));
  ASSERT_TRUE(WorkersDone());
  EXPECT_TRUE(whole);
  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(progressOverList);
  // A maximum of 1 means the server never saw two POSTs in flight together.
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(list->model()->rowCount(), kRows);
  // The row selected and the scroll value recorded before the refreshes must still be in place
  // after all three.
  EXPECT_EQ(list->selectionModel()->currentIndex().row(), 40);
  EXPECT_TRUE(list->selectionModel()->isRowSelected(40, {}));
  EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
}

}  // namespace
}  // namespace tenlevel
