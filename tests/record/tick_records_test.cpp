#include "record/tick_records.h"

#include <gtest/gtest.h>

namespace tenlevel::record {
namespace {

struct RepliesCase {
  const char* reply;
  size_t trades;
  bool whole;
};

TEST(TickRecords, RealTimeRepliesKeepEveryFieldAndSayWhenTheyHeldMore) {
  const RepliesCase cases[] = {
      {"", 0, true},
      {"7|09:30:01.500|10.23|500|5115|11|12|2", 1, true},
      {"7|09:30:01.500|10.23|500|5115|11|12|2,6|09:30:01.000|10.22|100|1022|9|10|1", 2, true},
      {"7|09:30:01.500|10.23|500|5115|11|12|2,", 1, true},    // a final "," adds no record
      {"7|09:30:01.500|10.23|500|5115|11|12", 0, false},      // no direction: no whole trade
      {"7|09:30:01.500|10.23|500|5115|11|12|2|x", 1, false},  // a ninth field is kept raw
      {"7|09:30:01|x.5|500|5115|11|12|2", 0, false},          // a price that is no number
      {"7|9:30|10.23|500|5115|11|12|2", 0, false},            // a time that is no time
      {"7|09:30:01.500|10.23|-5|5115|11|12|2", 0, false},     // volumes are whole shares
      {"7|09:30:01.500|10.23|0500|5115|11|12|2", 0, false},   // written another way than back
      {"07|09:30:01.500|10.23|500|5115|11|12|2", 0, false},
      {"7|09:30:01.500|10.2|500|5115|11|12|2", 0, false},
      {"7|09:30:01.500|10.23|500|5115|11|12|2 ", 0, false},
      {"错误：代码无效", 0, false},  // a failure text
  };
  for (const RepliesCase& c : cases) {
    SCOPED_TRACE(c.reply);
    const TickTrades read = ReadTicksReply(c.reply);
    EXPECT_EQ(read.trades.size(), c.trades);
    EXPECT_EQ(read.whole, c.whole);
  }
  const TickTrades one = ReadTicksReply("7|09:30:01.500|10.23|500|5115|11|12|2");
  ASSERT_EQ(one.trades.size(), 1u);
  const RecordedTrade& trade = one.trades[0];
  EXPECT_EQ(trade.field1, "7");
  EXPECT_EQ(trade.time, "09:30:01.500");
  EXPECT_EQ(trade.price, "10.23");
  EXPECT_EQ(trade.volume, 500);
  EXPECT_EQ(trade.sizeFigure, 5115);
  EXPECT_EQ(trade.field6, "11");
  EXPECT_EQ(trade.field7, "12");
  EXPECT_EQ(trade.direction, "2");
}

// A trade row is written back as the trade was sent, with the price's own decimals; a text that
// would be written back otherwise is no trade row.
TEST(TickRecords, ATradeRowWritesTheTradeBackAsSent) {
  for (const char* record :
       {"7|09:30:01.500|10.23|500|5115|11|12|2", "0|00:00:00.000|0.001|0|0|0|0|1",
        "123456789|23:59:59.999|1234.50|100|123450|987654321|1|1"}) {
    const TickTrades read = ReadTicksReply(record);
    ASSERT_EQ(read.trades.size(), 1u) << record;
    const std::optional<TradeRow> row = TradeRowOf(read.trades[0]);
    ASSERT_TRUE(row) << record;
    EXPECT_EQ(TradeRecordText(RecordedTradeOf(*row, row->priceDecimals)), record);
  }
  for (const char* time :
       {"9:30:01.500", "24:00:00.000", "09:60:00.000", "09:30:01.5", "09:30:01,500"}) {
    EXPECT_FALSE(TradeRowOf({"7", time, "10.23", 500, 5115, "11", "12", "2"})) << time;
  }
}

// A reply is given back by the trades table only when every byte of it follows from the trades:
// otherwise the recorder keeps it raw.
TEST(TickRecords, RepliesRebuildFromTheirTradesOnlyWhenNothingIsLeftOut) {
  struct RebuildCase {
    const char* reply;
    int decimals;
    bool page;
    bool rebuilds;
  };
  const RebuildCase cases[] = {
      {"", 2, false, true},
      {"7|09:30:01.500|10.23|500|5115|11|12|2,6|09:30:01.000|10.22|100|1022|9|10|1", 2, false,
       true},
      {"7|09:30:01.500|1.023|500|512|11|12|2", 3, false, true},
      {"7|09:30:01.500|10.23|500|5115|11|12|2", 3, false, false},    // the book's decimals differ
      {"7|09:30:01.500|10.23|500|5115|11|12|2,", 2, false, false},   // a final ","
      {"7|09:30:01.500|10.23|500|5115|11|12|2|x", 2, false, false},  // a ninth field
      {"7|09:30:01.500|10.23|500|5115|11|12|2,junk", 2, false, false},
      {"12^^1|7|09:30:01.500|10.23|500|5115|11|12|2/2|6|09:30:01.000|10.22|100|1022|9|10|1/", 2,
       true, true},
      {"12^^51|7|09:30:01.500|10.23|500|5115|11|12|2/52|6|09:30:01.000|10.22|100|1022|9|10|1/", 2,
       true, true},
      {"12^^1|7|09:30:01.500|10.23|500|5115|11|12|2/3|6|09:30:01.000|10.22|100|1022|9|10|1/", 2,
       true, false},                                                    // places that skip one
      {"12^^1|7|09:30:01.500|10.23|500|5115|11|12|2", 2, true, false},  // no final "/"
      {"1^^", 2, true, true},
  };
  for (const RebuildCase& c : cases) {
    SCOPED_TRACE(c.reply);
    TickTrades read;
    if (c.page) {
      ASSERT_TRUE(ReadTickPageReply(c.reply, read));
      EXPECT_EQ(PageRebuilds(c.reply, read.trades, c.decimals), c.rebuilds);
    } else {
      read = ReadTicksReply(c.reply);
      EXPECT_EQ(TicksRebuild(c.reply, read.trades, c.decimals), c.rebuilds);
    }
  }
}

TEST(TickRecords, PagesLeaveOutTheRecordsPlace) {
  TickTrades page;
  ASSERT_TRUE(ReadTickPageReply(
      "12^^1|7|09:30:01.500|10.23|500|5115|11|12|2/2|6|09:30:01.000|10.22|100|1022|9|10|1/", page));
  EXPECT_EQ(page.pageCount, 12);
  EXPECT_TRUE(page.whole);
  ASSERT_EQ(page.trades.size(), 2u);
  EXPECT_EQ(page.trades[0].field1, "7");
  EXPECT_EQ(page.trades[1].direction, "1");

  ASSERT_TRUE(ReadTickPageReply("1^^", page));
  EXPECT_TRUE(page.trades.empty());
  EXPECT_TRUE(page.whole);
  ASSERT_TRUE(ReadTickPageReply("3^^1|7|09:30:01.500|10.23/", page));
  EXPECT_FALSE(page.whole);
  for (const char* notAPage : {"", "^^1|a/", "x^^1|a/", "0^^", "1234567890^^", "错误"}) {
    EXPECT_FALSE(ReadTickPageReply(notAPage, page)) << notAPage;
  }
}

}  // namespace
}  // namespace tenlevel::record
