// The charts' numbers: session axis, price, percent and volume scales, tick steps and depth.

#include "view/chart_scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tenlevel {
namespace {

// Points count minutes from 09:30. After point 120 (11:30) the clock jumps over the midday break,
// so 121 is 13:01 and 240 is 15:00. Points outside the range clamp to the nearer end.
// kSessionPoints is 241 because both 09:30 and 15:00 get a point.
TEST(ChartScales, SessionPointsAndClocks) {
  const std::pair<int, const char*> cases[] = {
      {0, "09:30"},   {1, "09:31"},   {119, "11:29"}, {120, "11:30"}, {121, "13:01"},
      {180, "14:00"}, {239, "14:59"}, {240, "15:00"}, {-5, "09:30"},  {999, "15:00"},
  };
  for (const auto& [point, clock] : cases) EXPECT_EQ(PointClock(point), clock) << point;
  EXPECT_EQ(kSessionPoints, 241);
}

// PointAtX rounds to the nearest point and SlotAtX takes the minute slot containing x, both
// clamped to the axis. The right edge itself belongs to the last slot, not to one past it.
TEST(ChartScales, MinuteAndXRoundTrip) {
  for (const SessionScale scale :
       {SessionScale{0, 240}, SessionScale{40.5, 601}, SessionScale{10, 97}}) {
    SCOPED_TRACE(scale.width);
    for (int point = 0; point < kSessionPoints; ++point) {
      EXPECT_EQ(scale.PointAtX(scale.XOfPoint(point)), point);
    }
    for (int slot = 0; slot < kSessionMinutes; ++slot) {
      EXPECT_EQ(scale.SlotAtX(scale.XOfPoint(slot + 0.5)), slot);  // the slot's middle
    }
    EXPECT_DOUBLE_EQ(scale.XOfPoint(0), scale.left);
    EXPECT_DOUBLE_EQ(scale.XOfPoint(kSessionMinutes), scale.left + scale.width);
    // Outside the axis the nearest end is taken.
    EXPECT_EQ(scale.PointAtX(scale.left - 50), 0);
    EXPECT_EQ(scale.PointAtX(scale.left + scale.width + 50), kSessionMinutes);
    EXPECT_EQ(scale.SlotAtX(scale.left - 50), 0);
    EXPECT_EQ(scale.SlotAtX(scale.left + scale.width), kSessionMinutes - 1);
    // x between two points goes to the nearer one.
    EXPECT_EQ(scale.PointAtX(scale.XOfPoint(10.4)), 10);
    EXPECT_EQ(scale.PointAtX(scale.XOfPoint(10.6)), 11);
  }
}

TEST(ChartScales, PriceAndYRoundTrip) {
  // The four values are low, high, top y and height: 11.00 maps to y 20, 9.00 to 320, and 10.00,
  // halfway, to 20 + 300 / 2 = 170. Values outside the range extrapolate linearly, as the 8.5 and
  // 11.5 cases show.
  const ValueScale scale{9.00, 11.00, 20, 300};
  EXPECT_DOUBLE_EQ(scale.YOf(11.00), 20);
  EXPECT_DOUBLE_EQ(scale.YOf(9.00), 320);
  EXPECT_DOUBLE_EQ(scale.YOf(10.00), 170);
  for (double price : {9.00, 9.01, 9.99, 10.00, 10.37, 11.00, 8.5, 11.5}) {
    EXPECT_NEAR(scale.ValueAtY(scale.YOf(price)), price, 1e-12) << price;
  }
  for (double y : {20.0, 21.5, 170.0, 319.0, 320.0}) {
    EXPECT_NEAR(scale.YOf(scale.ValueAtY(y)), y, 1e-9) << y;
  }
}

// PercentOf gives the change from previousClose in percent (24.00 against 20.00 is 20) and gives 0
// when the previous close is 0. That is why the reverse check is skipped for that case.
TEST(ChartScales, PercentAxisAgainstThePreviousClose) {
  struct Case {
    double price, previousClose, percent;
  };
  const Case cases[] = {
      {11.00, 10.00, 10.0}, {9.00, 10.00, -10.0}, {10.00, 10.00, 0.0},
      {12.34, 12.34, 0.0},  {10.50, 0, 0.0},      {24.00, 20.00, 20.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(PercentOf(c.price, c.previousClose), c.percent, 1e-12) << c.price;
    if (c.previousClose > 0) {
      EXPECT_NEAR(PriceOfPercent(c.percent, c.previousClose), c.price, 1e-12) << c.price;
    }
  }
  // The percent axis is the price axis relabelled: a percent line and its price meet at one y.
  const double previousClose = 10.00;
  const ValueScale prices{9.00, 11.00, 0, 200};
  const ValueScale percents{-10, 10, 0, 200};
  for (double percent : {-10.0, -2.5, 0.0, 4.0, 10.0}) {
    EXPECT_NEAR(prices.YOf(PriceOfPercent(percent, previousClose)), percents.YOf(percent), 1e-9);
  }
}

// The limits are previousClose times one plus or minus the board's percent, rounded to the tick.
// That is 10% for 600123, 000001 and 510300, 20% for 300100, 301001, 688001 and 689009, and 30%
// for 920371. A zero close, an index or an unlisted code all give zero limits.
TEST(ChartScales, LimitsByBoard) {
  struct Case {
    const char* code;
    double previousClose;
    double up, down;
  };
  const Case cases[] = {
      {"600123", 10.05, 11.06, 9.05},  // 11.055 and 9.045 round half up
      {"000001", 9.99, 10.99, 8.99},
      {"300100", 10.05, 12.06, 8.04},
      {"301001", 10.00, 12.00, 8.00},
      {"688001", 5.15, 6.18, 4.12},
      {"689009", 99.68, 119.62, 79.74},  // STAR's second range moves +-20% too
      {"920371", 8.88, 11.54, 6.22},     // Beijing: +-30%
      {"510300", 4.123, 4.535, 3.711},   // a fund's tick is 0.001
      {"399001", 10.00, 0, 0},           // an index has no limits
      {"999999", 10.00, 0, 0},           // no board lists it
      {"600123", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const PriceLimits limits = DayLimitsOf(c.code, c.previousClose);
    EXPECT_DOUBLE_EQ(limits.up, c.up) << c.code << " " << c.previousClose;
    EXPECT_DOUBLE_EQ(limits.down, c.down) << c.code << " " << c.previousClose;
  }
}

// A day that stays within its limits is drawn between the limits. Otherwise the range is symmetric
// about the close, with 10% room past the farthest price: 11.50 is 1.50 from 10.00, so 1.65 either
// side gives 8.35 to 11.65. A flat day gets 0.10 either side. Without a close, the room goes on
// each end of the day's own range, so 9.00 to 10.00 becomes 8.90 to 10.10.
TEST(ChartScales, DayPriceRange) {
  struct Case {
    const char* name;
    double previousClose, lowest, highest;
    PriceLimits limits;
    double low, high;
  };
  const Case cases[] = {
      {"inside the limits: the limits", 10.00, 9.80, 10.30, {11.00, 9.00}, 9.00, 11.00},
      {"at the limit: still the limits", 10.00, 9.00, 11.00, {11.00, 9.00}, 9.00, 11.00},
      {"outside the limits: about the close", 10.00, 9.50, 11.50, {11.00, 9.00}, 8.35, 11.65},
      {"no limits: about the close", 10.00, 9.80, 10.40, {}, 9.56, 10.44},
      {"flat day without limits", 10.00, 10.00, 10.00, {}, 9.90, 10.10},
      {"no previous close", 0, 9.00, 10.00, {}, 8.90, 10.10},
  };
  for (const Case& c : cases) {
    const PriceRange range = DayPriceRange(c.previousClose, c.lowest, c.highest, c.limits);
    EXPECT_NEAR(range.low, c.low, 1e-9) << c.name;
    EXPECT_NEAR(range.high, c.high, 1e-9) << c.name;
  }
}

// NiceStep picks the smallest step of 1, 2, 2.5 or 5 times a power of ten that fits span into at
// most maxTicks steps. For 7 over 3 the step must be at least 2.33, so 2.5; for 0.07 over 4 it
// must be at least 0.0175, so 0.02. A span or maxTicks that is not positive gives 1.
TEST(ChartScales, NiceStepsAndTicks) {
  struct Step {
    double span;
    int maxTicks;
    double step;
  };
  const Step steps[] = {
      {2.00, 4, 0.5}, {2.00, 8, 0.25},    {1.00, 10, 0.1}, {3.00, 4, 1.0}, {20, 4, 5}, {20, 8, 2.5},
      {7, 3, 2.5},    {123456, 5, 25000}, {0.07, 4, 0.02}, {0, 4, 1},      {-1, 4, 1}, {5, 0, 1},
  };
  for (const Step& s : steps) {
    EXPECT_NEAR(NiceStep(s.span, s.maxTicks), s.step, s.step * 1e-12)
        << s.span << "/" << s.maxTicks;
  }
  struct Ticks {
    double low, high, step, origin;
    std::vector<double> ticks;
  };
  // Ticks sit at origin plus whole multiples of step that fall between low and high, so with
  // origin 10.00 the range 9.03 to 10.97 gets 9.5, 10.0 and 10.5. A reversed range or a zero step
  // gives no ticks.
  const Ticks ticks[] = {
      {9.00, 11.00, 0.5, 0, {9.0, 9.5, 10.0, 10.5, 11.0}},
      {-10, 10, 5, 0, {-10, -5, 0, 5, 10}},
      {9.03, 10.97, 0.5, 10.00, {9.5, 10.0, 10.5}},  // around the previous close
      {0, 123456, 25000, 0, {0, 25000, 50000, 75000, 100000}},
      {0.1, 0.3, 0.1, 0, {0.1, 0.2, 0.3}},  // ends reached despite binary fractions
      {1, 0, 0.5, 0, {}},
      {0, 1, 0, 0, {}},
  };
  for (const Ticks& t : ticks) {
    const std::vector<double> got = AxisTicks(t.low, t.high, t.step, t.origin);
    ASSERT_EQ(got.size(), t.ticks.size()) << t.low << ".." << t.high;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], t.ticks[i], 1e-9);
  }
}

// DayLine starts with the first bar's open at point 0, then puts each bar's close and average at
// point slot + 1, the end of its minute, so three bars give four points.
TEST(ChartScales, DayLineThroughTheSessionPoints) {
  std::vector<MinuteBar> bars(3);
  for (int i = 0; i < 3; ++i) {
    bars[i].slot = i;
    bars[i].open = 10.0 + i;
    bars[i].close = 10.5 + i;
    bars[i].average = 10.2 + i;
  }
  const std::vector<DayPoint> line = DayLine(bars);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[0].point, 0);
  EXPECT_DOUBLE_EQ(line[0].price, 10.0);  // the open at 09:30
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(line[i + 1].point, i + 1);
    EXPECT_DOUBLE_EQ(line[i + 1].price, 10.5 + i);
    EXPECT_DOUBLE_EQ(line[i + 1].average, 10.2 + i);
  }
  EXPECT_TRUE(DayLine({}).empty());
}

// Bids must fall and asks rise from one kept level to the next; a level with price 0 or out of
// order is skipped. A zero volume is kept and adds nothing, so the ask at 10.53 stays and the
// 10.52 after it is dropped.
TEST(ChartScales, DepthStepsAroundTheLastPrice) {
  const std::vector<DepthLevel> bids = {
      {10.49, 100}, {10.48, 50}, {0, 999}, {10.50, 7}, {10.46, 25}};
  const std::vector<DepthLevel> asks = {{10.50, 30}, {10.51, 70}, {10.53, 0}, {10.52, 1}};
  // A level with no price, or out of its side's order, is left out.
  EXPECT_EQ(CumulativeVolumes(bids, BookSide::kBid), (std::vector<double>{100, 150, 175}));
  EXPECT_EQ(CumulativeVolumes(asks, BookSide::kAsk), (std::vector<double>{30, 100, 100}));

  // The outline is a staircase. Each kept level adds a point at the old total and one at the new
  // total, then the line runs to the edge price and back down to 0, giving eight points for three
  // levels.
  const std::vector<DepthPoint> bidOutline = DepthOutline(bids, BookSide::kBid, 10.40);
  const std::vector<DepthPoint> expectedBids = {{10.49, 0},   {10.49, 100}, {10.48, 100},
                                                {10.48, 150}, {10.46, 150}, {10.46, 175},
                                                {10.40, 175}, {10.40, 0}};
  ASSERT_EQ(bidOutline.size(), expectedBids.size());
  for (size_t i = 0; i < bidOutline.size(); ++i) {
    EXPECT_DOUBLE_EQ(bidOutline[i].price, expectedBids[i].price) << i;
    EXPECT_DOUBLE_EQ(bidOutline[i].volume, expectedBids[i].volume) << i;
  }
  const std::vector<DepthPoint> askOutline = DepthOutline(asks, BookSide::kAsk, 10.60);
  ASSERT_EQ(askOutline.size(), 8u);
  EXPECT_DOUBLE_EQ(askOutline[1].volume, 30);
  EXPECT_DOUBLE_EQ(askOutline[6].price, 10.60);
  EXPECT_DOUBLE_EQ(askOutline[6].volume, 100);
  EXPECT_TRUE(DepthOutline({{0, 5}}, BookSide::kAsk, 1).empty());

  // The range is centred on the last price, with a half-width equal to the distance to the
  // farthest kept level: 10.46 is 0.04 below 10.50, so the range runs from 10.46 to 10.54.
  // maxVolume is the larger side's total, 175 here. With no levels at all, the range is 0.10
  // either side.
  const DepthRange range = DepthRangeOf(10.50, bids, asks);
  EXPECT_NEAR(range.prices.low, 10.46, 1e-9);  // the farthest level: the bid 0.04 away
  EXPECT_NEAR(range.prices.high, 10.54, 1e-9);
  EXPECT_DOUBLE_EQ(range.maxVolume, 175);
  const DepthRange noLast = DepthRangeOf(0, bids, asks);  // the middle of the best bid and ask
  EXPECT_NEAR((noLast.prices.low + noLast.prices.high) / 2, 10.495, 1e-9);
  const DepthRange empty = DepthRangeOf(10.00, {}, {});
  EXPECT_NEAR(empty.prices.low, 9.90, 1e-9);
  EXPECT_DOUBLE_EQ(empty.maxVolume, 0);
}

}  // namespace
}  // namespace tenlevel
