// The chart pane: F10 opens it on the code in the box, it follows the form's code, draws the
// book's depth, and saves the chart as a PNG file. The day chart keeps its picture between
// paints, and a change never shows the kept one.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "runtime/workers.h"
#include "frozen_sim.h"
#include "gui/chart_dock.h"
#include "gui/chart_focus.h"
#include "gui/day_chart.h"
#include "gui/depth_chart.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "view/minute_bars.h"

namespace tenlevel {
namespace {

TEST(Charts, F10OpensTheDayChartThatFollowsTheCodeAndSavesAPicture) {
  FrozenSim sim;
  ASSERT_TRUE(sim.Ok());
  MainWindow window(sim.settings);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ChartDock* charts = window.Charts();
  ASSERT_TRUE(charts->isHidden());
  QTest::keyClick(&window, Qt::Key_F10);
  ASSERT_TRUE(charts->isVisible());
  ASSERT_TRUE(
      WaitUntil([&] { return !charts->Day()->Bars().empty() && !charts->Fetching(); }, 20000));
  EXPECT_EQ(charts->Code(), "600123");
  const size_t firstDay = charts->Day()->Bars().size();

  // Another code with Enter: the chart follows it, and the book's depth is drawn.
  auto* code = FindControl<QLineEdit>(&window, "编辑框2");
  code->setText(QStringLiteral("000001"));
  QTest::keyClick(code, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return charts->Code() == "000001" && !charts->Fetching() &&
               !charts->Day()->Bars().empty() && charts->Depth()->Code() == "000001";
      },
      20000));
  EXPECT_GT(firstDay, 0u);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("day.png"));
  ASSERT_TRUE(charts->SaveChartPng(path));
  QImage picture(path);
  EXPECT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), charts->Day()->size());
  charts->Tabs()->setCurrentIndex(1);
  SaveScreenshot(&window, "charts");
  ASSERT_TRUE(WaitUntil([] { return ProgramWorkers().Live() == 0; }));
}

// A day of `count` minutes rising from 10.00, each minute's volume growing.
std::vector<MinuteBar> RisingBars(int count) {
  std::vector<MinuteBar> bars;
  for (int slot = 0; slot < count; ++slot) {
    const double price = 10.0 + 0.01 * slot;
    bars.push_back({slot, price, price + 0.02, price - 0.02, price + 0.01, 1000 * (slot + 1),
                    price * 1000 * (slot + 1), price, 3});
  }
  return bars;
}

QImage Picture(DayChart& chart) { return chart.grab().toImage(); }

// Each change, made to a chart that has painted (and kept its picture), must paint what a new
// chart with the same state paints.
TEST(Charts, TheDayChartRepaintsWhateverChanged) {
  struct Change {
    const char* name;
    std::function<void(DayChart&)> apply;
  };
  const Change changes[] = {
      {"colours", [](DayChart& chart) { chart.SetRedMeansDown(true); }},
      {"data", [](DayChart& chart) { chart.SetDay("600123", RisingBars(200), 10, {}); }},
      {"note", [](DayChart& chart) { chart.SetNote(QStringLiteral("查询中…")); }},
      {"size", [](DayChart& chart) { chart.resize(520, 300); }},
      {"font",
       [](DayChart& chart) {
         QFont font = chart.font();
         font.setPixelSize(17);
         chart.setFont(font);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    DayChart painted, fresh;
    for (DayChart* chart : {&painted, &fresh}) {
      chart->resize(480, 280);
      chart->SetDay("600123", RisingBars(90), 10, {});
    }
    const QImage before = Picture(painted);
    change.apply(painted);
    change.apply(fresh);
    const QImage after = Picture(painted);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, Picture(fresh));
  }
}

// Where two pictures of the same size differ; an empty rectangle when they do not.
QRect Difference(const QImage& a, const QImage& b) {
  QRect area;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) area |= QRect(x, y, 1, 1);
    }
  }
  return area;
}

// A saved chart never carries the crosshair, wherever the pointer stands, and names the stock and
// the time of its data in the picture itself. On screen the crosshair's box stays off the title.
TEST(Charts, PicturesLeaveOutTheCrosshairAndNameTheStockAndTheTime) {
  DayChart day, otherCode;
  for (DayChart* chart : {&day, &otherCode}) chart->resize(480, 280);
  day.SetDay(QStringLiteral("600123"), RisingBars(90), 10, {});
  otherCode.SetDay(QStringLiteral("600124"), RisingBars(90), 10, {});
  for (DayChart* chart : {&day, &otherCode}) chart->SetName(U("澄川科技"));
  EXPECT_EQ(day.Title(), U("600123 澄川科技 分时 至 ") + QString::fromStdString(SlotClock(89)));
  const QImage still = ChartPicture(&day).toImage();
  const QRect titleBand(day.width() / 2, 0, day.width() / 2, 12 + day.fontMetrics().height());
  // The code is drawn in the title, and only there.
  const QRect codeDrawn = Difference(still, ChartPicture(&otherCode).toImage());
  EXPECT_FALSE(codeDrawn.isEmpty());
  EXPECT_TRUE(titleBand.contains(codeDrawn)) << codeDrawn.top() << " " << codeDrawn.left();

  // The pointer near the left edge: the crosshair and its box show on screen, not in a picture.
  QMouseEvent move(QEvent::MouseMove, QPointF(70, 120), QPointF(70, 120), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&day, &move);
  ASSERT_TRUE(day.CrosshairSlot());
  const QImage hovered = day.grab().toImage();
  EXPECT_FALSE(Difference(hovered, still).isEmpty());
  EXPECT_TRUE(Difference(hovered.copy(titleBand), still.copy(titleBand)).isEmpty());
  EXPECT_EQ(ChartPicture(&day).toImage(), still);
  SaveScreenshot(&day, "day_chart_hovered");

  // The depth chart names the stock and the time of its book.
  const std::vector<DepthLevel> bids = {{10.49, 100}, {10.48, 300}};
  const std::vector<DepthLevel> asks = {{10.50, 200}, {10.51, 100}};
  DepthChart depth, later;
  for (DepthChart* chart : {&depth, &later}) chart->resize(480, 280);
  depth.SetBook(QStringLiteral("600123"), U("澄川科技"), QStringLiteral("10:31:05"), bids, asks,
                10.5);
  later.SetBook(QStringLiteral("600123"), U("澄川科技"), QStringLiteral("10:31:06"), bids, asks,
                10.5);
  const QRect timeDrawn =
      Difference(ChartPicture(&depth).toImage(), ChartPicture(&later).toImage());
  EXPECT_FALSE(timeDrawn.isEmpty());
  EXPECT_LT(timeDrawn.bottom(), 26);  // in the title line above the plot
}

}  // namespace
}  // namespace tenlevel
