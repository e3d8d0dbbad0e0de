/*
 * Maps a trading session and a price range onto chart pixels and builds the shapes drawn there.
 * SessionScale converts between x and minute points or slots; ValueScale converts between y and
 * value, with high at the top. DayPriceRange, NiceStep and AxisTicks choose the vertical range and
 * its ticks, while UsableLevels filters book levels before CumulativeVolumes, DepthOutline and
 * DepthRangeOf total them for the depth chart.
 */
#include "view/chart_scales.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "market/market_table.h"

namespace tenlevel {
namespace {

constexpr double kSpare = 0.1;  // of the farthest move, above and below it

}  // namespace

std::string PointClock(int point) {
  // Clamping first pins any out-of-range point to a session edge.
  point = std::clamp(point, 0, kSessionMinutes);
  if (point == kSessionMinutes) return "15:00";
  // Point p ends slot p - 1, so it reads as the clock at the start of slot p, except where a
  // session ends: 11:30 (point 120) and 15:00 (point 240).
  return point == kMorningMinutes ? "11:30" : SlotClock(point);
}

// A point is a boundary between minute slots: point 0 sits at left, point kSessionMinutes at left
// + width.
double SessionScale::XOfPoint(double point) const { return left + point * width / kSessionMinutes; }

int SessionScale::PointAtX(double x) const {
  const double point = std::round((x - left) * kSessionMinutes / width);
  return static_cast<int>(std::clamp(point, 0.0, static_cast<double>(kSessionMinutes)));
}

// Floors rather than rounds, and clamps to the last slot, so x at the right edge still falls in a
// slot.
int SessionScale::SlotAtX(double x) const {
  const double slot = std::floor((x - left) * kSessionMinutes / width);
  return static_cast<int>(std::clamp(slot, 0.0, static_cast<double>(kSessionMinutes - 1)));
}

// The first point carries the first bar's open as both price and average; each bar then sits at
// slot + 1, the end of its minute, matching PointClock.
std::vector<DayPoint> DayLine(const std::vector<MinuteBar>& bars) {
  std::vector<DayPoint> line;
  if (bars.empty()) return line;
  line.reserve(bars.size() + 1);
  line.push_back({0, bars.front().open, bars.front().open});
  for (const MinuteBar& bar : bars) line.push_back({bar.slot + 1, bar.close, bar.average});
  return line;
}

// YOf and ValueAtY are inverses; with top 0, height 100, high 11 and low 9, value 10 maps to y 50
// and back.
double ValueScale::YOf(double value) const { return top + (high - value) / (high - low) * height; }

double ValueScale::ValueAtY(double y) const { return high - (y - top) / height * (high - low); }

PriceLimits DayLimitsOf(std::string_view code, double previousClose) {
  const std::optional<Listing> listing = ListingOf(code);
  if (!listing) return {};
  const std::optional<LimitPrices> limits = LimitPricesOf(*listing, previousClose);
  return limits ? PriceLimits{limits->up, limits->down} : PriceLimits{};
}

// A missing previous close gives 0 instead of dividing by it; 11 against 10 gives 10.
double PercentOf(double price, double previousClose) {
  return previousClose > 0 ? (price / previousClose - 1.0) * 100.0 : 0.0;
}

double PriceOfPercent(double percent, double previousClose) {
  return previousClose * (1.0 + percent / 100.0);
}

PriceRange DayPriceRange(double previousClose, double lowest, double highest,
                         const PriceLimits& limits) {
  // Valid limits that contain the day's prices win. Otherwise the range centres on the previous
  // close: close 10, high 10.5, low 9.8 gives reach 0.55 and 9.45 to 10.55; a flat day takes a
  // hundredth of the close.
  if (limits.up > 0 && limits.down > 0 && limits.down < limits.up && lowest >= limits.down &&
      highest <= limits.up) {
    return {limits.down, limits.up};
  }
  if (previousClose > 0) {
    double reach = std::max(std::abs(highest - previousClose), std::abs(previousClose - lowest));
    reach = reach > 0 ? reach * (1 + kSpare) : previousClose / 100;
    return {previousClose - reach, previousClose + reach};
  }
  double spare = (highest - lowest) * kSpare;
  if (spare <= 0) spare = highest > 0 ? highest / 100 : 0.01;
  return {lowest - spare, highest + spare};
}

// Smallest step of 1, 2, 2.5 or 5 times a power of ten at least span / maxTicks: span 7 over 5
// ticks gives rough 1.4 and step 2.
double NiceStep(double span, int maxTicks) {
  if (!(span > 0) || maxTicks <= 0) return 1;
  const double rough = span / maxTicks;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (;; power *= 10) {
    for (double factor : {1.0, 2.0, 2.5, 5.0}) {
      // A hair of slack so that a span of exactly maxTicks steps takes that step.
      if (factor * power >= rough * (1 - 1e-9)) return factor * power;
    }
  }
}

std::vector<double> AxisTicks(double low, double high, double step, double origin) {
  std::vector<double> ticks;
  if (!(step > 0) || high < low) return ticks;
  const double slack = step * 1e-6;
  // Ticks fall on origin plus whole steps, with slack letting rounding keep the ends: 9.45 to
  // 10.55, step 0.5, origin 10 gives 9.5, 10 and 10.5.
  const double first = std::ceil((low - origin - slack) / step);
  const double last = std::floor((high - origin + slack) / step);
  for (double k = first; k <= last; ++k) ticks.push_back(origin + k * step);
  return ticks;
}

std::vector<DepthLevel> UsableLevels(const std::vector<DepthLevel>& levels, BookSide side) {
  std::vector<DepthLevel> usable;
  for (const DepthLevel& level : levels) {
    if (level.price <= 0 || level.volume < 0) continue;
    // Levels must move strictly away from the best price (bids falling, asks rising), compared
    // with the last kept level; others are dropped.
    if (!usable.empty() && (side == BookSide::kBid ? level.price >= usable.back().price
                                                   : level.price <= usable.back().price)) {
      continue;
    }
    usable.push_back(level);
  }
  return usable;
}

std::vector<double> CumulativeVolumes(const std::vector<DepthLevel>& levels, BookSide side) {
  std::vector<double> totals;
  double cumulative = 0;
  for (const DepthLevel& level : UsableLevels(levels, side)) {
    cumulative += level.volume;
    totals.push_back(cumulative);
  }
  return totals;
}

std::vector<DepthPoint> DepthOutline(const std::vector<DepthLevel>& levels, BookSide side,
                                     double edgePrice) {
  const std::vector<DepthLevel> usable = UsableLevels(levels, side);
  std::vector<DepthPoint> outline;
  if (usable.empty()) return outline;
  double cumulative = 0;
  // Builds a staircase: bids 10.0/3 and 9.9/2 with edge 9.5 give (10,0), (10,3), (9.9,3), (9.9,5),
  // (9.5,5), (9.5,0).
  outline.push_back({usable.front().price, 0});
  for (size_t i = 0; i < usable.size(); ++i) {
    if (i > 0) outline.push_back({usable[i].price, cumulative});
    cumulative += usable[i].volume;
    outline.push_back({usable[i].price, cumulative});
  }
  outline.push_back({edgePrice, cumulative});
  outline.push_back({edgePrice, 0});
  return outline;
}

DepthRange DepthRangeOf(double lastPrice, const std::vector<DepthLevel>& bids,
                        const std::vector<DepthLevel>& asks) {
  const std::vector<DepthLevel> usableBids = UsableLevels(bids, BookSide::kBid);
  const std::vector<DepthLevel> usableAsks = UsableLevels(asks, BookSide::kAsk);
  DepthRange range;
  // Without a last price the midpoint of the best bid and ask centres the range; maxVolume takes
  // the larger side total so both sides share one scale.
  if (lastPrice <= 0 && !usableBids.empty() && !usableAsks.empty()) {
    lastPrice = (usableBids.front().price + usableAsks.front().price) / 2;
  }
  double reach = 0;
  double bidTotal = 0;
  double askTotal = 0;
  for (const DepthLevel& level : usableBids) {
    reach = std::max(reach, lastPrice - level.price);
    bidTotal += level.volume;
  }
  for (const DepthLevel& level : usableAsks) {
    reach = std::max(reach, level.price - lastPrice);
    askTotal += level.volume;
  }
  if (reach <= 0) reach = lastPrice > 0 ? lastPrice / 100 : 0.01;
  range.prices = {lastPrice - reach, lastPrice + reach};
  range.maxVolume = std::max(bidTotal, askTotal);
  return range;
}

}  // namespace tenlevel
