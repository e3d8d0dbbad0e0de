// Every reply kind, cut with the client's own text rules, for every stock of a frozen market:
// the fields the displays read are there and agree with each other.

#include "sim/replies.h"

#include <gtest/gtest.h>

#include <set>

#include "market/market_table.h"
#include "sim/universe.h"
#include "text/text.h"

namespace tenlevel {
namespace {

int32_t Fen(std::string_view price) {  // "10.23" -> 1023; -1 when not in that form
  const size_t dot = price.find('.');
  // Requires one or more digits, a dot and then exactly two digits. "1.5", ".50" and "12.345" give
  // -1, and a second dot fails the digit check below.
  if (dot == std::string_view::npos || dot == 0 || price.size() - dot != 3) return -1;
  for (size_t i = 0; i < price.size(); ++i) {
    if (i != dot && (price[i] < '0' || price[i] > '9')) return -1;
  }
  // For example, "10.23" gives 10 × 100 + 23 = 1023.
  return TextToInt(price.substr(0, dot)) * 100 + TextToInt(price.substr(dot + 1));
}

bool IsClock(std::string_view text, bool withMillis) {  // HH:MM:SS or HH:MM:SS.mmm
  // A '9' in the pattern stands for any digit, and every other character must match exactly. Field
  // ranges are not checked, which lets "99:99:99" serve as a sentinel.
  const std::string_view pattern = withMillis ? "99:99:99.999" : "99:99:99";
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != pattern[i]) return false;
  }
  return true;
}

struct Level {
  // The -1 defaults mark a level that did not parse, so it fails the positive-value checks that
  // follow.
  int32_t priceFen = -1;
  int64_t lots = -1;
};

Level ParseLevel(std::string_view text) {  // "price/lots"
  const std::vector<std::string> parts = Split(text, "/");
  // For example, "10.23/15" gives {1023, 15}; anything other than exactly one slash gives the -1
  // level.
  if (parts.size() != 2) return {};
  return {Fen(parts[0]), TextToInt(parts[1])};
}

// The ten-level reply as the client cuts it.
struct TenLevels {
  // The nine fields before the first '|'.
  std::vector<std::string> quote;
  // The bid levels between the first '|' and '['.
  std::vector<std::string> bids;
  // The last trade as "price/lots", between the brackets.
  std::string trade;
  // The ask levels after the last ']'.
  std::vector<std::string> asks;
};

TenLevels CutTenLevels(std::string_view reply) {
  return {Split(TextBefore(reply, "|"), ","), Split(TextBetween(reply, "|", "["), ","),
          TextBetween(reply, "[", "]"), Split(TextAfterLast(reply, "]"), ",")};
}

class RepliesTest : public ::testing::Test {
 protected:
  template <typename Check>
  void ForEachStock(Check check) {
    for (const std::string& code : market_.Codes()) {
      SCOPED_TRACE(code);
      // SCOPED_TRACE makes every failure inside check name the code.
      market_.Visit(code, [&](const StockState& s) { check(s); });
    }
  }

  // Seed 1 with a frozen clock, so every test sees the same state.
  Market market_{1, FrozenClock()};
};

TEST_F(RepliesTest, TenLevelsFillTheDisplayAndAgree) {
  ForEachStock([](const StockState& s) {
    const TenLevels cut = CutTenLevels(TenLevelsReply(s));
    // Field order is code, name, previous close, open, high, low, price, up limit and down limit.
    ASSERT_EQ(cut.quote.size(), 9u);
    EXPECT_EQ(cut.quote[0], s.code);
    EXPECT_EQ(cut.quote[1], s.name);
    EXPECT_FALSE(cut.quote[1].empty());
    const int32_t prev = Fen(cut.quote[2]), open = Fen(cut.quote[3]), high = Fen(cut.quote[4]),
                  low = Fen(cut.quote[5]), price = Fen(cut.quote[6]), up = Fen(cut.quote[7]),
                  down = Fen(cut.quote[8]);
    // The limits are recomputed from the reply's own previous close and must equal the ones it
    // printed.
    const PriceLimits limits = DailyLimits(s.code, prev);
    EXPECT_EQ(up, limits.up);
    EXPECT_EQ(down, limits.down);
    EXPECT_TRUE(down <= low && low <= open && open <= high && high <= up);
    EXPECT_TRUE(low <= price && price <= high);

    ASSERT_EQ(cut.bids.size(), 10u);
    ASSERT_EQ(cut.asks.size(), 10u);
    // Starting one fen above the up limit lets the first bid be at most the up limit.
    int32_t previous = up + 1;
    for (const std::string& text : cut.bids) {  // strictly falling, inside the limits
      const Level level = ParseLevel(text);
      EXPECT_LT(level.priceFen, previous) << text;
      EXPECT_GE(level.priceFen, down) << text;
      EXPECT_GT(level.lots, 0) << text;
      previous = level.priceFen;
    }
    // The first bid is the best because bids fall, so every ask must lie above it.
    previous = ParseLevel(cut.bids[0]).priceFen;
    for (const std::string& text : cut.asks) {  // strictly rising, above the best bid
      const Level level = ParseLevel(text);
      EXPECT_GT(level.priceFen, previous) << text;
      EXPECT_LE(level.priceFen, up) << text;
      EXPECT_GT(level.lots, 0) << text;
      previous = level.priceFen;
    }
    const Level trade = ParseLevel(cut.trade);
    EXPECT_EQ(trade.priceFen, price);
    EXPECT_GT(trade.lots, 0);
  });
}

TEST_F(RepliesTest, OrderQueueMatchesTheBestLevels) {
  bool longQueue = false;
  ForEachStock([&](const StockState& s) {
    const TenLevels book = CutTenLevels(TenLevelsReply(s));
    // The two sections are bid then ask. Each holds price, order count and lots, followed by one
    // share volume per shown order.
    const std::vector<std::string> sections = Split(OrderQueueReply(s), "||||");
    ASSERT_EQ(sections.size(), 2u);
    for (int side = 0; side < 2; ++side) {
      const std::vector<std::string> fields = Split(sections[side], "|");
      ASSERT_GE(fields.size(), 4u);
      ASSERT_LE(fields.size(), 3u + kQueueShown);
      const Level best = ParseLevel(side == 0 ? book.bids[0] : book.asks[0]);
      EXPECT_EQ(Fen(fields[0]), best.priceFen);
      EXPECT_EQ(TextToInt(fields[2]), best.lots);
      const size_t orders = static_cast<size_t>(TextToInt(fields[1]));
      // The number of volume fields is the order count capped at kQueueShown.
      EXPECT_EQ(std::min<size_t>(orders, kQueueShown), fields.size() - 3);
      longQueue = longQueue || orders > kQueueShown;
      int64_t shares = 0;
      for (size_t i = 3; i < fields.size(); ++i) {
        const int64_t volume = TextToInt(fields[i]);
        EXPECT_TRUE(volume > 0 && volume % 100 == 0) << fields[i];
        shares += volume;
      }
      // The shown volumes can only sum to the level's shares when the queue is not cut.
      if (orders <= kQueueShown) {
        EXPECT_EQ(shares, best.lots * 100);
      }
    }
  });
  EXPECT_TRUE(longQueue);  // some queue is cut at 50
}

TEST_F(RepliesTest, BigOrdersAreTheLargeTicksNewestFirst) {
  const std::set<std::string> natures = {"买盘", "卖盘"};
  ForEachStock([&](const StockState& s) {
    // Records are separated by '|', and each holds time, price, shares and nature.
    const std::vector<std::string> records = Split(BigOrdersReply(s), "|");
    ASSERT_GE(records.size(), 10u);
    ASSERT_LE(records.size(), static_cast<size_t>(kBigOrdersPerReply));
    // This sentinel sorts after any real clock, so the first record passes the newest-first check.
    std::string previousTime = "99:99:99";
    for (const std::string& record : records) {
      const std::vector<std::string> fields = Split(record, ",");
      ASSERT_EQ(fields.size(), 4u) << record;
      EXPECT_TRUE(IsClock(fields[0], false)) << record;
      EXPECT_LE(fields[0], previousTime);
      previousTime = fields[0];
      // The price in fen times the share count must reach kBigOrderYuan.
      EXPECT_GE(int64_t{Fen(fields[1])} * TextToInt(fields[2]), kBigOrderYuan) << record;
      EXPECT_EQ(natures.count(fields[3]), 1u) << record;
    }
  });
}

// Size class of a size figure, by the client's thresholds.
int SizeClass(int64_t figure) {
  // Worked cases: 39999 gives class 0, 200000 gives class 1, 200001 gives class 2 and 1000000
  // gives class 3.
  if (figure < 40000) return 0;
  if (figure <= 200000) return 1;
  if (figure < 1000000) return 2;
  return 3;
}

// Checks one 8-field tick record starting at offset: id, clock with milliseconds, price, shares,
// amount, two unchecked fields, then a direction of "1" or "2".
void ExpectTickRecord(const std::vector<std::string>& fields, size_t offset) {
  ASSERT_GE(fields.size(), offset + 8);
  EXPECT_GT(TextToInt(fields[offset]), 0);
  EXPECT_TRUE(IsClock(fields[offset + 1], true)) << fields[offset + 1];
  const int64_t price = Fen(fields[offset + 2]);
  const int64_t shares = TextToInt(fields[offset + 3]);
  EXPECT_GT(price, 0);
  EXPECT_TRUE(shares > 0 && shares % 100 == 0);
  // Integer division drops any fraction; for example, 10.23 for 300 shares gives 1023 × 300 / 100
  // = 3069.
  EXPECT_EQ(TextToInt(fields[offset + 4]), price * shares / 100);  // the amount in yuan
  EXPECT_TRUE(fields[offset + 7] == "1" || fields[offset + 7] == "2");
}

TEST_F(RepliesTest, TicksCoverAllSizeClasses) {
  ForEachStock([](const StockState& s) {
    const std::vector<std::string> records = Split(TicksReply(s), ",");
    ASSERT_GE(records.size(), 50u);
    ASSERT_LE(records.size(), 300u);
    std::set<int> classes;
    std::set<std::string> directions;
    int64_t previousId = INT64_MAX;
    for (const std::string& record : records) {
      const std::vector<std::string> fields = Split(record, "|");
      ASSERT_EQ(fields.size(), 8u) << record;
      ExpectTickRecord(fields, 0);
      EXPECT_LT(TextToInt(fields[0]), previousId);  // newest first
      previousId = TextToInt(fields[0]);
      classes.insert(SizeClass(TextToInt(fields[4])));
      directions.insert(fields[7]);
    }
    // Every stock must show all four size classes and both directions.
    EXPECT_EQ(classes.size(), 4u);
    EXPECT_EQ(directions.size(), 2u);
  });
}

TEST_F(RepliesTest, TickPagesHoldFiftyRecordsAndFallBackToPageOne) {
  market_.Visit("600123", [](const StockState& s) {
    const size_t total = s.ticks.size();
    // The page count rounds up, so a partly filled last page still counts as a page.
    const int pages = static_cast<int>((total + kTicksPerPage - 1) / kTicksPerPage);
    ASSERT_GE(pages, 3);
    const std::string firstPage = TickPageReply(s, "1");

    // Page 1 is the newest 50 ticks, with one more field in front of each real-time record.
    const std::vector<std::string> ticks = Split(TicksReply(s), ",");
    const std::vector<std::string> records = Split(firstPage, "/");
    ASSERT_EQ(records.size(), static_cast<size_t>(kTicksPerPage));
    // The page count comes before "^^" on the first record of the page, so that record is taken
    // after the last "^^".
    EXPECT_EQ(TextBefore(firstPage, "^^"), std::to_string(pages));
    for (size_t i = 0; i < records.size(); ++i) {
      const std::string record = i == 0 ? TextAfterLast(records[0], "^^") : records[i];
      // Each page record is its 1-based position, a '|' and then the real-time record.
      EXPECT_EQ(record, std::to_string(i + 1) + "|" + ticks[i]);
    }

    size_t seen = 0;
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE(page);
      const std::string reply = TickPageReply(s, std::to_string(page));
      const std::vector<std::string> pageRecords = Split(reply, "/");
      // Every page but the last is full, and the last holds whatever remains.
      const size_t expected = page < pages ? kTicksPerPage : total - seen;
      ASSERT_EQ(pageRecords.size(), expected);
      for (size_t i = 0; i < pageRecords.size(); ++i) {
        const std::vector<std::string> fields = Split(pageRecords[i], "|");
        ASSERT_EQ(fields.size(), 9u);
        // Skips the first record of each page because its number carries the "^^" prefix.
        // Numbering continues across pages: with 50 per page, the second record of page 2 is 52.
        if (i > 0) {
          EXPECT_EQ(TextToInt(fields[0]), static_cast<int>(seen + i + 1));
        }
        ExpectTickRecord(fields, 1);
      }
      seen += pageRecords.size();
    }
    EXPECT_EQ(seen, total);

    const std::string last = std::to_string(pages);
    // Any page text that is not a plain decimal from 1 to the page count falls back to page 1.
    // This covers zero, empty, negative, trailing junk, a leading space and a number too large for
    // an int.
    for (const std::string& page :
         {std::to_string(pages + 1), std::string("0"), std::string(""), std::string("-1"),
          std::string("x"), std::string("2abc"), std::string(" 2"), std::string("99999999999")}) {
      EXPECT_EQ(TickPageReply(s, page), firstPage) << "page '" << page << "'";
    }
    // The last page itself is served, so the upper bound of the range is inclusive.
    EXPECT_NE(TickPageReply(s, last), firstPage);
  });
}

TEST_F(RepliesTest, QuoteLineHas34FieldsAndAgreesWithTheBook) {
  ForEachStock([](const StockState& s) {
    const std::string line = QuoteLineOf(s);
    ASSERT_EQ(line.back(), '\n');
    const TenLevels book = CutTenLevels(TenLevelsReply(s));
    // The client's cut: after the last "hq_str_", '="' becomes ',' and the text is split at ','.
    const std::vector<std::string> fields =
        Split(Replace(TextAfterLast(line, "hq_str_"), "=\"", ","), ",");
    // The 34 fields include the symbol cut from before '="'.
    ASSERT_EQ(fields.size(), 34u);
    EXPECT_EQ(fields[0], QuoteSymbolOf(s.code));
    EXPECT_EQ(fields[1], book.quote[1]);  // name
    EXPECT_EQ(fields[2], book.quote[3]);  // open
    EXPECT_EQ(fields[3], book.quote[2]);  // previous close
    EXPECT_EQ(fields[4], book.quote[6]);  // price
    EXPECT_EQ(fields[5], book.quote[4]);  // high
    EXPECT_EQ(fields[6], book.quote[5]);  // low
    EXPECT_EQ(Fen(fields[7]), ParseLevel(book.bids[0]).priceFen);
    EXPECT_EQ(Fen(fields[8]), ParseLevel(book.asks[0]).priceFen);
    // The first five levels of each side appear as shares then price. Bids start at field 11 and
    // asks at field 21, with shares equal to lots × 100.
    for (int i = 0; i < 5; ++i) {
      const Level bid = ParseLevel(book.bids[i]);
      const Level ask = ParseLevel(book.asks[i]);
      EXPECT_EQ(TextToInt(fields[11 + 2 * i]), bid.lots * 100);
      EXPECT_EQ(Fen(fields[12 + 2 * i]), bid.priceFen);
      EXPECT_EQ(TextToInt(fields[21 + 2 * i]), ask.lots * 100);
      EXPECT_EQ(Fen(fields[22 + 2 * i]), ask.priceFen);
    }
    // The frozen clock fixes both values: day 0 at 10:00.
    EXPECT_EQ(fields[31], "2024-01-02");
    EXPECT_EQ(fields[32], "10:00:00");
    // The split does not strip the tail, so the last field carries the closing quote, semicolon
    // and newline.
    EXPECT_EQ(fields[33], "00\";\n");
  });
  // An unknown symbol gets the same line format with an empty value.
  EXPECT_EQ(EmptyQuoteLine("sh999999"), "var hq_str_sh999999=\"\";\n");
}

TEST(SessionClockTest, MapsTradingTimeToTheSessions) {
  // Trading time 0 is 09:30, kHistoryMs falls at 10:00, and the lunch break is skipped at 2 h.
  // kSessionMs ends at 15:00.
  EXPECT_EQ(SessionClock(0, true), "09:30:00.000");
  EXPECT_EQ(SessionClock(kHistoryMs, false), "10:00:00");
  EXPECT_EQ(SessionClock(2 * 3600 * 1000 - 1, true), "11:29:59.999");
  EXPECT_EQ(SessionClock(2 * 3600 * 1000, true), "13:00:00.000");
  EXPECT_EQ(SessionClock(kSessionMs, false), "15:00:00");
  EXPECT_EQ(TradingDate(0), "2024-01-02");
  EXPECT_EQ(TradingDate(3), "2024-01-05");
  // Index 4 skips the two weekend days.
  EXPECT_EQ(TradingDate(4), "2024-01-08");  // over the weekend
}

}  // namespace
}  // namespace tenlevel
