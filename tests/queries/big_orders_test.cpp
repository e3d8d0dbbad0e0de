#include "queries/big_orders.h"

#include <gtest/gtest.h>

#include "window/memory_window.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

constexpr Control kBigList = Control::超级列表框_大单;
using Rows = std::vector<std::vector<std::string>>;

TEST(FillBigOrders, RecordsBecomeNumberedRows) {
  struct Case {
    const char* reply;
    bool hadRecords;
    Rows rows;
  };
  const Case cases[] = {
      {"", false, {}},
      // Four fields, a short record (skipped, takes no number), five fields (the fifth dropped).
      {"09:30:01,10.50,500,买盘|x,y|09:31:00,10.51,800,卖盘,extra",
       true,
       {{"1", "09:30:01", "10.50", "500", "买盘"}, {"2", "09:31:00", "10.51", "800", "卖盘"}}},
      // A trailing separator adds no row; values stay exactly as received.
      {"09:30:01,10.5000,0500,中性盘|", true, {{"1", "09:30:01", "10.5000", "0500", "中性盘"}}},
      // Three fields: an empty buy/sell cell.
      {"09:30:01,10.50,500", true, {{"1", "09:30:01", "10.50", "500", ""}}},
      {",,,", true, {{"1", "", "", "", ""}}},
      // Records only of short or empty members: the reply held records, yet no row.
      {"x,y", true, {}},
      {"||", true, {}},
      {"|", true, {}},
      // The second byte of a double-byte character is never a separator.
      {"a,\x81|,c\x81,|d,e,f", true, {{"1", "a", "\x81|", "c\x81,", ""}, {"2", "d", "e", "f", ""}}},
      // A lone lead byte at the very end stays a byte of the last field.
      {"a,b,c,\x81", true, {{"1", "a", "b", "c", "\x81"}}},
  };
  for (const auto& c : cases) {
    MemoryWindow window;
    FillBigOrders(window, "old,old,old,old");
    EXPECT_EQ(FillBigOrders(window, c.reply), c.hadRecords) << c.reply;
    EXPECT_EQ(window.Rows(kBigList), c.rows) << c.reply;
  }
}

TEST(FillBigOrders, ManyRowsInOneWindowStep) {
  std::string reply;
  for (int i = 0; i < 3000; ++i) reply += "09:30:00,10.00," + std::to_string(i) + ",买盘|";
  MemoryWindow window;
  int before = window.Operations();
  EXPECT_TRUE(FillBigOrders(window, reply));
  EXPECT_EQ(window.Operations() - before, 1);
  auto rows = window.Rows(kBigList);
  ASSERT_EQ(rows.size(), 3000u);
  EXPECT_EQ(rows.back()[0], "3000");
  EXPECT_EQ(rows.back()[3], "2999");
}

struct BigOrdersService : ::testing::Test {
  FixtureServer server{[](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = "09:30:01,10.50,500,买盘|09:31:00,10.51,800,卖盘";
    return reply;
  }};
  Settings settings{server.BaseUrl(), "K3y", "", ""};
};

TEST_F(BigOrdersService, QueryPostsTheCodeAndShowsRawReplyAndRows) {
  struct Case {
    const char* code;
    const char* body;
  };
  const Case cases[] = {
      {"600123", "&da=600123&key=K3y"},
      {"", "&da=&key=K3y"},
      {"1&key=x", "&da=1%26key%3Dx&key=K3y"},
  };
  for (const auto& c : cases) {
    MemoryWindow window;
    window.SetControlText(Control::编辑框2, c.code);
    QueryBigOrders(window, settings);
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests().back().body, c.body);
    EXPECT_EQ(server.Requests().back().method, "POST");
    EXPECT_EQ(window.Text(Control::编辑框1), "09:30:01,10.50,500,买盘|09:31:00,10.51,800,卖盘");
    EXPECT_EQ(window.Rows(kBigList).size(), 2u);
  }
}

TEST(QueryBigOrders, UnusableOrFailedRepliesEmptyTheList) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = "no rows here";
    return reply;
  });
  MemoryWindow window;
  FillBigOrders(window, "a,b,c,d");
  QueryBigOrders(window, Settings{server.BaseUrl(), "k", "", ""});
  EXPECT_EQ(window.Text(Control::编辑框1), "no rows here");  // raw reply shown without rows
  EXPECT_TRUE(window.Rows(kBigList).empty());

  FillBigOrders(window, "a,b,c,d");
  // Nothing listens on port 1 of the loopback address: the connection is refused at once.
  QueryBigOrders(window, Settings{"http://127.0.0.1:1/", "k", "", ""});
  EXPECT_EQ(window.Text(Control::编辑框1), "");
  EXPECT_TRUE(window.Rows(kBigList).empty());
}

}  // namespace
}  // namespace tenlevel
