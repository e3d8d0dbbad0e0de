// Display steps posted from a worker without waiting (QtWindowOps::PostDisplay): they reach the
// list in order with their progress, and a newer display of the view drops those still queued.

#include <gtest/gtest.h>

#include <thread>

#include "gui/main_window.h"
#include "gui/qt_window_ops.h"
#include "gui_test_support.h"
#include "queries/tick_rows.h"

namespace tenlevel {
namespace {

constexpr Control kList = Control::超级列表框_逐笔;

// Posts rows `from`..`to` (1-based) of a fill of `total` from a worker thread, and returns once
// they are queued: the window thread has not run them yet.
void PostRows(QtWindowOps& ops, const DisplayTicket& ticket, int from, int to, int total) {
  std::thread worker([&] {
    for (int done = from; done <= to; ++done) {
      TickRow row;
      row.cells[0] = std::to_string(ticket.number) + ":" + std::to_string(done);
      ops.PostDisplay(ticket,
                      [row, done, total](WindowOps& w) { AddTickRow(w, kList, row, done, total); });
    }
  });
  worker.join();
}

QString Cell(QtWindowOps& ops, int row) {
  return ops.Model(kList)->index(row, 1).data().toString();
}

QString ProgressText(QtWindowOps& ops) {
  auto fill = ops.Filling(kList);
  return fill ? QStringLiteral("%1/%2").arg(fill->done).arg(fill->total) : QString();
}

TEST(PostedSteps, RowsArriveInOrderWithExactProgressAndANewerFillDropsTheQueuedOnes) {
  MainWindow window(Settings{"http://127.0.0.1:9/", "k", "127.0.0.1:9", ""});
  window.show();
  QtWindowOps& ops = window.Ops();

  const DisplayTicket first = ops.BeginDisplay(View::kTicks);
  PostRows(ops, first, 1, 3, 5);
  EXPECT_EQ(ops.Model(kList)->rowCount(), 0);  // queued, not yet shown
  ASSERT_TRUE(WaitUntil([&] { return ops.Model(kList)->rowCount() == 3; }));
  EXPECT_EQ(Cell(ops, 2), QString::fromStdString(std::to_string(first.number) + ":3"));
  EXPECT_EQ(ProgressText(ops), QStringLiteral("3/5"));

  // The first fill's last rows are still queued when a newer fill empties the list.
  PostRows(ops, first, 4, 5, 5);
  const DisplayTicket second = ops.BeginDisplay(View::kTicks);
  ASSERT_TRUE(ops.ApplyDisplay(second, [](WindowOps& w) { w.ListClear(kList); }));
  PostRows(ops, second, 1, 1, 2);
  ASSERT_TRUE(WaitUntil([&] { return ops.Model(kList)->rowCount() >= 1; }));
  QApplication::processEvents();
  ASSERT_EQ(ops.Model(kList)->rowCount(), 1);
  EXPECT_EQ(Cell(ops, 0), QString::fromStdString(std::to_string(second.number) + ":1"));
  EXPECT_EQ(ProgressText(ops), QStringLiteral("1/2"));
  // A superseded display is refused at once.
  EXPECT_FALSE(ops.PostDisplay(first, [](WindowOps&) {}));
}

}  // namespace
}  // namespace tenlevel
