/*
 * Checks the market table that maps a code or lowercase exchange-prefixed symbol to its listing,
 * and the limit prices and price decimals worked out from that listing. ListingOf and
 * QuoteSymbolOf must agree on which codes a board lists: each yields a value for the same codes
 * and nothing for the rest. LimitPricesOf and LimitTicksOf take a Listing that ListingOf returned,
 * plus a previous close. They round each limit half up to a whole tick and give nothing for
 * indexes and for closes that cannot be used. PriceDecimalsOf gives the decimals that follow from
 * a code's tick.
 */
#include "market/market_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tenlevel {
namespace {

// The cases cover each board's code ranges on both exchanges and the Beijing board, and codes
// given as lowercase prefixed symbols. The symbol must carry the exchange that the code range
// belongs to.
TEST(MarketTable, EachRangeHasItsExchangeBoardLimitAndTick) {
  struct Case {
    const char* code;
    // The remaining members keep their defaults for unlisted codes and are not checked.
    const char* symbol;  // nullptr: no board lists it
    Board board = Board::kMain;
    int limitBasisPoints = 0;
    int tickMilli = 0;
  };
  const Case cases[] = {
      {"600000", "sh600000", Board::kMain, 1000, 10},
      {"601318", "sh601318", Board::kMain, 1000, 10},
      {"603993", "sh603993", Board::kMain, 1000, 10},
      {"605499", "sh605499", Board::kMain, 1000, 10},
      {"688047", "sh688047", Board::kStar, 2000, 10},
      {"689009", "sh689009", Board::kStar, 2000, 10},
      {"510300", "sh510300", Board::kFund, 1000, 1},
      {"588000", "sh588000", Board::kFund, 1000, 1},
      {"900901", "sh900901", Board::kBShare, 1000, 1},
      {"sh000001", "sh000001", Board::kIndex, 0, 10},
      {"000001", "sz000001", Board::kMain, 1000, 10},
      {"sz000001", "sz000001", Board::kMain, 1000, 10},
      {"001979", "sz001979", Board::kMain, 1000, 10},
      {"002594", "sz002594", Board::kMain, 1000, 10},
      {"003816", "sz003816", Board::kMain, 1000, 10},
      {"300750", "sz300750", Board::kChiNext, 2000, 10},
      {"301236", "sz301236", Board::kChiNext, 2000, 10},
      {"159915", "sz159915", Board::kFund, 1000, 1},
      {"160922", "sz160922", Board::kFund, 1000, 1},
      {"184801", "sz184801", Board::kFund, 1000, 1},
      {"200002", "sz200002", Board::kBShare, 1000, 10},
      {"399001", "sz399001", Board::kIndex, 0, 10},
      {"sz399006", "sz399006", Board::kIndex, 0, 10},
      {"430047", "bj430047", Board::kBeijing, 3000, 10},
      {"836826", "bj836826", Board::kBeijing, 3000, 10},
      {"871981", "bj871981", Board::kBeijing, 3000, 10},
      {"889999", "bj889999", Board::kBeijing, 3000, 10},
      {"920371", "bj920371", Board::kBeijing, 3000, 10},
      {"bj920371", "bj920371", Board::kBeijing, 3000, 10},
      // Codes and symbols no board lists.
      {"999999", nullptr},
      {"400001", nullptr},
      {"sz600000", nullptr},
      {"sh300750", nullptr},
      {"SH600000", nullptr},
      {"hk600000", nullptr},
      {"60000", nullptr},
      {"6000001", nullptr},
      {"60000a", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Listing> listing = ListingOf(c.code);
    const std::optional<std::string> symbol = QuoteSymbolOf(c.code);
    // An unlisted code must fail in both lookups, so neither one lists a code the other rejects.
    if (!c.symbol) {
      EXPECT_FALSE(listing) << c.code;
      EXPECT_FALSE(symbol) << c.code;
      continue;
    }
    ASSERT_TRUE(listing) << c.code;
    EXPECT_EQ(symbol, c.symbol) << c.code;
    EXPECT_EQ(listing->board, c.board) << c.code;
    EXPECT_EQ(listing->limitBasisPoints, c.limitBasisPoints) << c.code;
    EXPECT_EQ(listing->tickMilli, c.tickMilli) << c.code;
  }
}

// The limits come from whole ticks rounded half up. For 1.15 on the main board: 115 ticks times
// 1.1 is 126.5, which rounds to 127, or 1.27; times 0.9 is 103.5, which rounds to 104, or 1.04.
TEST(MarketTable, LimitsAreRoundedHalfUpInWholeTicks) {
  struct Case {
    const char* code;
    double previousClose;
    double up;
    double down;
  };
  // For 99.68 on STAR: 9968 times 1.2 is 11961.6, giving 119.62, and times 0.8 is 7974.4, giving
  // 79.74. For the fund's 3999 thousandths, times 1.1 is 4398.9, giving 4.399.
  const Case cases[] = {
      {"600000", 1.15, 1.27, 1.04},      // doubles alone would give 1.26 and 1.03
      {"688047", 99.68, 119.62, 79.74},  // a STAR stock that closed at its upper limit
      {"300750", 10.05, 12.06, 8.04},   {"920371", 8.88, 11.54, 6.22},  // ±30%: 11.544 and 6.216
      {"510300", 3.999, 4.399, 3.599},                                  // a fund's 0.001 tick
      {"900901", 0.305, 0.336, 0.275},                                  // 0.3355 rounds up
      {"600000", 0.01, 0.01, 0.01},  // a one-tick close cannot move a whole tick
  };
  for (const Case& c : cases) {
    // Every code here is listed in the first test, so the listing is dereferenced without a check.
    const std::optional<LimitPrices> limits = LimitPricesOf(*ListingOf(c.code), c.previousClose);
    ASSERT_TRUE(limits) << c.code << " " << c.previousClose;
    EXPECT_DOUBLE_EQ(limits->up, c.up) << c.code << " " << c.previousClose;
    EXPECT_DOUBLE_EQ(limits->down, c.down) << c.code << " " << c.previousClose;
  }
}

TEST(MarketTable, NoLimitsForIndexesOrUnusableCloses) {
  // Indexes have no price limits, whether given a price or a tick count.
  EXPECT_FALSE(LimitPricesOf(*ListingOf("sh000001"), 2978.7144));
  EXPECT_FALSE(LimitTicksOf(*ListingOf("399001"), 100000));
  const Listing main = *ListingOf("600000");
  // Zero, negative, NaN and infinite closes give no limits. A close of 0 ticks gives no tick
  // limits either.
  for (double close : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_FALSE(LimitPricesOf(main, close)) << close;
  }
  EXPECT_FALSE(LimitTicksOf(main, 0));
}

// Boards with a 0.001 tick are written with three decimals. All other codes, including indexes,
// unknown codes and the empty code, get two.
TEST(MarketTable, PricesAreWrittenToTheirTick) {
  const struct {
    const char* code;
    int decimals;
  } cases[] = {{"600123", 2}, {"510300", 3}, {"sz159915", 3}, {"900901", 3},
               {"200002", 2}, {"920371", 2}, {"sh000001", 2}, {"999999", 2}, {"", 2}};
  for (const auto& c : cases) EXPECT_EQ(PriceDecimalsOf(c.code), c.decimals) << c.code;
}

}  // namespace
}  // namespace tenlevel
