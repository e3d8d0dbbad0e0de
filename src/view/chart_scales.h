#pragma once
// What the day chart and the depth chart draw, as numbers: the session axis, the price, percent and
// volume scales, their tick steps and the depth chart's stepped areas. Pixels are plain doubles
// here, with y growing downward as on a screen; the widgets only map and paint. All functions are
// pure and thread-safe.
//
// The session axis has kSessionPoints points, 0 to 240: point 0 is 09:30, point p (1-240) the end
// of session slot p - 1 (minute_bars.h), so point 120 is both 11:30 and 13:00 and point 240 is
// 15:00. The price line runs through the day's open at point 0 and each bar's close at point
// slot + 1; volume bars stand on the middle of their slot, between points slot and slot + 1.

#include <string>
#include <string_view>
#include <vector>

#include "view/minute_bars.h"

namespace tenlevel {

inline constexpr int kSessionPoints = kSessionMinutes + 1;

// "HH:MM" of a session point: "09:30" for 0, "11:30" for 120 (which is also 13:00), "13:01" for
// 121, "15:00" for 240. Points outside 0-240 are clamped.
std::string PointClock(int point);

// The session axis laid over [left, left + width] (width > 0).
struct SessionScale {
  double left = 0;
  double width = 1;

  // x of a session point; fractional points lie between (slot centres are slot + 0.5).
  double XOfPoint(double point) const;
  // The nearest session point to x, clamped to 0-240. XOfPoint(PointAtX(x)) is within half a
  // point of x inside the axis.
  int PointAtX(double x) const;
  // The slot whose column holds x, clamped to 0-239.
  int SlotAtX(double x) const;
};

// A point of the price line and the average line.
struct DayPoint {
  int point = 0;
  double price = 0;
  double average = 0;
};

// The day's line through the session points: point 0 carries the first bar's open, point
// slot + 1 each bar's close and running average. Empty for no bars.
std::vector<DayPoint> DayLine(const std::vector<MinuteBar>& bars);

// A linear scale from values to y: `high` at `top`, `low` at top + height (height > 0,
// high > low).
struct ValueScale {
  double low = 0;
  double high = 1;
  double top = 0;
  double height = 1;

  double YOf(double value) const;
  double ValueAtY(double y) const;
};

// The daily price limits.
struct PriceLimits {
  double up = 0;
  double down = 0;
};

// The limits of `code` (six digits, or a symbol with its market prefix) on a day with
// `previousClose` (yuan): its board's limit prices from the market table (LimitPricesOf), so a
// STAR stock at 99.68 gets 119.62 and 79.74. Zero limits for a code no board lists, a board
// without limits (an index) or a previous close that is not above 0.
PriceLimits DayLimitsOf(std::string_view code, double previousClose);

// The change of `price` against `previousClose` in percent; 0 when the previous close is 0 or
// less. PriceOfPercent is its inverse.
double PercentOf(double price, double previousClose);
double PriceOfPercent(double percent, double previousClose);

// The price range of the day chart. When the limits are known (both above 0) and every price of
// the day lies inside them, the range is the limits, so a day's move reads against what the day
// allows. Otherwise it is symmetric about the previous close (known: above 0) and holds the
// farthest price with a tenth to spare; with no previous close either, it is [lowest, highest]
// with a tenth to spare. A range is never empty: a flat day gets +-1% (or +-0.01 yuan at 0).
struct PriceRange {
  double low = 0;
  double high = 0;
};
PriceRange DayPriceRange(double previousClose, double lowest, double highest,
                         const PriceLimits& limits);

// The tick step for an axis spanning `span` with at most `maxTicks` intervals: the smallest of
// 1, 2, 2.5 and 5 times a power of ten that needs no more. 1 for a span or count of 0 or less.
double NiceStep(double span, int maxTicks);

// The ticks origin + k x step (k whole) within [low, high], from low up; a hair of rounding at
// either end still counts as inside. Empty for step <= 0 or high < low.
std::vector<double> AxisTicks(double low, double high, double step, double origin = 0);

// One level of the book as the depth chart needs it.
struct DepthLevel {
  double price = 0;
  double volume = 0;  // lots
};

// The side of the book a list of levels belongs to: bids fall from the best, asks rise.
enum class BookSide { kBid, kAsk };

// A corner of a depth chart's stepped outline, in (price, cumulative volume).
struct DepthPoint {
  double price = 0;
  double volume = 0;
};

// The levels of `side` a depth chart uses: best first, in the side's order; a level with a price
// of 0 or less or a negative volume, or one that breaks the order, is left out.
std::vector<DepthLevel> UsableLevels(const std::vector<DepthLevel>& levels, BookSide side);

// The cumulative volume at each usable level of `side`: what trades from the best price out to
// that level.
std::vector<double> CumulativeVolumes(const std::vector<DepthLevel>& levels, BookSide side);

// The outline of one side's stepped area: from (best price, 0) up to the first level's volume,
// across to the next level's price and up by its volume, and so on, then across to `edgePrice`
// (the chart's edge beyond the last level) and down to 0. A widget fills it as one polygon.
// Empty when no level is usable.
std::vector<DepthPoint> DepthOutline(const std::vector<DepthLevel>& levels, BookSide side,
                                     double edgePrice);

// The depth chart's extent: prices symmetric about `lastPrice` reaching the farthest level on
// either side, and volumes from 0 to the larger side's total (usable levels only). A last price of
// 0 or less is replaced by the middle of the best bid and ask.
struct DepthRange {
  PriceRange prices;
  double maxVolume = 0;
};
DepthRange DepthRangeOf(double lastPrice, const std::vector<DepthLevel>& bids,
                        const std::vector<DepthLevel>& asks);

}  // namespace tenlevel
