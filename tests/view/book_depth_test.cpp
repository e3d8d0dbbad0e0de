// The ten-level reply's numbers for the charts.

#include "view/book_depth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tenlevel {
namespace {

// Flattens levels to price and volume pairs so that a whole side compares with one EXPECT_EQ and
// prints readably when it fails.
std::vector<std::pair<double, double>> Pairs(const std::vector<DepthLevel>& levels) {
  std::vector<std::pair<double, double>> pairs;
  for (const DepthLevel& level : levels) pairs.emplace_back(level.price, level.volume);
  return pairs;
}

TEST(BookDepth, ReadsTheBookAsTheDisplayCutsIt) {
  struct Case {
    const char* name;
    std::string reply;
    bool shown;
    double previousClose, lastPrice, up, down;
    std::vector<std::pair<double, double>> bids, asks;
  };
  // Bids follow "|" as price/volume items, then comes a bracketed part, then the asks. The first
  // case takes previous close, last price and the up and down limits from quote fields three,
  // seven, eight and nine.
  const std::string levels =
      "|10.49/100,10.48/50,10.47/7,10.46/1,10.45/2,10.44/3,10.43/4,10.42/5,10.41/6,10.40/8"
      "[10.49/3]10.50/30,10.51/70,10.52/1,10.53/2,10.54/3,10.55/4,10.56/5,10.57/6,10.58/7,10.59/9";
  const Case cases[] = {
      {"the simulated service's reply",
       "600123,名称,10.00,10.10,10.60,9.90,10.50,11.00,9.00" + levels,
       true,
       10.00,
       10.50,
       11.00,
       9.00,
       {{10.49, 100},
        {10.48, 50},
        {10.47, 7},
        {10.46, 1},
        {10.45, 2},
        {10.44, 3},
        {10.43, 4},
        {10.42, 5},
        {10.41, 6},
        {10.40, 8}},
       {{10.50, 30},
        {10.51, 70},
        {10.52, 1},
        {10.53, 2},
        {10.54, 3},
        {10.55, 4},
        {10.56, 5},
        {10.57, 6},
        {10.58, 7},
        {10.59, 9}}},
      {"levels that are not price/volume are left out",
       "x,n,10.00,a,b,c,10.50,11.00,9.00|b1,10.49/100,10.48,/5,10.47/x[t]a1,10.51/70,",
       true,
       10.00,
       10.50,
       11.00,
       9.00,
       {{10.49, 100}},
       {{10.51, 70}}},
      {"short quote part: zeros", "x,n|10.49/100[t]", true, 0, 0, 0, 0, {{10.49, 100}}, {}},
      {"no quote part", "|10.49/100[t]10.50/1", false, 0, 0, 0, 0, {}, {}},
      {"one quote field", "x|10.49/100[t]10.50/1", false, 0, 0, 0, 0, {}, {}},
      {"an error text", "错误：代码无效", false, 0, 0, 0, 0, {}, {}},
      {"empty", "", false, 0, 0, 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Depth is shown only when at least two comma fields come before the "|". A short quote part
    // such as "x,n" leaves the prices at 0 but still reads the levels. Items that are not a
    // number, a slash and a number are dropped, as is the empty item after a trailing comma.
    const std::optional<BookDepth> depth = BookDepthOf(ReadTenLevels(c.reply));
    ASSERT_EQ(depth.has_value(), c.shown);
    if (!depth) continue;
    EXPECT_DOUBLE_EQ(depth->previousClose, c.previousClose);
    EXPECT_DOUBLE_EQ(depth->lastPrice, c.lastPrice);
    EXPECT_DOUBLE_EQ(depth->limits.up, c.up);
    EXPECT_DOUBLE_EQ(depth->limits.down, c.down);
    EXPECT_EQ(Pairs(depth->bids), c.bids);
    EXPECT_EQ(Pairs(depth->asks), c.asks);
  }
}

}  // namespace
}  // namespace tenlevel
