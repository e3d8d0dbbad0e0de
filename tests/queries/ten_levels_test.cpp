/*
 * Tests how ShowTenLevels turns a reply into the ten-level box and how QueryTenLevels fetches that
 * reply. The reply has comma-separated header fields before "|". The bids run up to "[", the trade
 * sits inside "[...]", and the asks follow "]". Every call, including on short replies, writes all
 * 53 runs in one window step. Replies that cannot be used leave the box as it was. Display tickets
 * from the window decide whether a late reply may still be drawn; tickets are tracked separately
 * for each view.
 */
#include "queries/ten_levels.h"

#include <gtest/gtest.h>

#include "window/memory_window.h"
#include "queries/service_request.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// Every run and text check below reads this one control.
constexpr Control kBox = Control::超级编辑框_十档数据;
// In the header, field 3 is shown as 昨收, field 7 as 现价, and fields 8 and 9 as the upper and lower
// limits. The two literals join with no separator, so "a1" follows "]" directly.
const char* const kExample =
    "600123,名称,10.00,x,x,x,10.50,11.00,9.00|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10[10.49/100]"
    "a1,a2,a3,a4,a5,a6,a7,a8,a9,a10";

TEST(ShowTenLevels, ExampleReplyGivesTheFiftyThreeSegments) {
  MemoryWindow window;
  ShowTenLevels(window, kExample);
  auto runs = window.Runs(kBox);
  // There are 11 header runs (five label/value pairs plus the rule line), 20 ask runs, 2 trade
  // runs and 20 bid runs, giving 11 + 20 + 2 + 20 = 53.
  ASSERT_EQ(runs.size(), 53u);
  EXPECT_EQ(window.Text(kBox),
            "\r\n      股票名称：名称\r\n 现价：10.50    涨停价：11.00\r\n"
            " 昨收：10.00    跌停价：9.00\r\n==============================\r\n"
            "   卖⑩：a10\r\n   卖⑨：a9\r\n   卖⑧：a8\r\n   卖⑦：a7\r\n   卖⑥：a6\r\n"
            "   卖⑤：a5\r\n   卖④：a4\r\n   卖③：a3\r\n   卖②：a2\r\n   卖①：a1\r\n"
            "   成交：10.49/100\r\n   买①：b1\r\n   买②：b2\r\n   买③：b3\r\n   买④：b4\r\n"
            "   买⑤：b5\r\n   买⑥：b6\r\n   买⑦：b7\r\n   买⑧：b8\r\n   买⑨：b9\r\n   买⑩：b10");
  // index is 1-based, so the loop reads runs[index - 1].
  struct Expected {
    int index;  // 1-based segment number
    const char* text;
    Colour colour;
    bool bold;
  };
  // The line break after a line's last value belongs to that value's run, as in "11.00\r\n" and
  // "a1\r\n". Each ask value sits at run 13 + 2 × (10 − level), so level 1 is run 31.
  const Expected cases[] = {
      {1, "\r\n      股票名称：", Rgb(255, 255, 255), false},
      {2, "名称", Rgb(255, 0, 255), false},
      {4, "10.50", Rgb(255, 0, 0), false},
      {6, "11.00\r\n", Rgb(255, 0, 0), false},
      {8, "10.00", Rgb(255, 255, 0), false},
      {10, "9.00\r\n", Rgb(0, 255, 0), false},
      {11, "==============================", Rgb(0, 96, 192), false},
      {12, "\r\n   卖⑩：", Rgb(255, 255, 255), false},
      {13, "a10", Rgb(255, 128, 0), false},
      {31, "a1\r\n", Rgb(255, 128, 0), false},
      {32, "   成交：", Rgb(0, 255, 0), true},
      {33, "10.49/100", Rgb(0, 255, 0), true},
      {34, "\r\n   买①：", Rgb(255, 255, 255), false},
      {53, "b10", Rgb(216, 216, 0), false},
  };
  // Font and size are the same for every checked run. Only the two trade runs are bold.
  for (const auto& c : cases) {
    const RichRun& run = runs[c.index - 1];
    EXPECT_EQ(run.text, c.text) << "segment " << c.index;
    EXPECT_EQ(run.format.colour, c.colour) << "segment " << c.index;
    EXPECT_EQ((run.format.effects & kBold) != 0, c.bold) << "segment " << c.index;
    EXPECT_EQ(run.format.font, "宋体");
    EXPECT_EQ(run.format.size, 9);
  }
}

// Each window is first filled from kExample. Seeing "名称" still in run 2 afterwards proves that the
// bad reply wrote nothing.
TEST(ShowTenLevels, UnusableRepliesLeaveTheBoxAsItWas) {
  for (const char* reply : {"", "abc", "x|", "|b1,b2[t]a1", ",|x"}) {
    MemoryWindow window;
    ShowTenLevels(window, kExample);
    ShowTenLevels(window, reply);
    EXPECT_EQ(window.Runs(kBox).size(), 53u) << reply;
    EXPECT_EQ(window.Runs(kBox)[1].text, "名称") << reply;
  }
}

TEST(ShowTenLevels, ShortRepliesShowWhatTheyHave) {
  struct Case {
    const char* reply;
    int segment;
    const char* text;
  };
  // Run 35 is the first bid value, because run 34 is its label. Ask 2 is run 13 + 2 × 8 = 29.
  // Missing parts still give empty runs rather than fewer runs.
  const Case cases[] = {
      {"c,名|", 2, "名"},                // no bid, trade or ask part at all
      {"c,名|", 4, ""},                  // price missing
      {"c,名|", 33, ""},                 // no trade
      {"c,名|b1,b2[t", 35, "b1"},        // trade never closed: bids still read up to "["
      {"c,名|b1,b2[t]a1", 31, "a1\r\n"},  // ask 1 present
      {"c,名|b1,b2[t]a1", 29, ""},        // ask 2 missing
      {"c,n,p,x,x,x,10.5000,11,9|b1[t]", 4, "10.5000"},  // values verbatim
  };
  for (const auto& c : cases) {
    MemoryWindow window;
    ShowTenLevels(window, c.reply);
    auto runs = window.Runs(kBox);
    ASSERT_EQ(runs.size(), 53u) << c.reply;
    EXPECT_EQ(runs[c.segment - 1].text, c.text) << c.reply << " segment " << c.segment;
  }
}

// The empty item after the trailing comma is dropped, so the last run (index 52, run 53) still
// holds b10.
TEST(ShowTenLevels, TrailingCommaAddsNoEmptyLevel) {
  auto segments = TenLevelSegments("c,n|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10,[t]a1");
  ASSERT_TRUE(segments);
  EXPECT_EQ((*segments)[52].text, "b10");
}

// All 53 runs count as a single window operation.
TEST(ShowTenLevels, IsAppliedInOneWindowStep) {
  MemoryWindow window;
  int before = window.Operations();
  ShowTenLevels(window, kExample);
  EXPECT_EQ(window.Operations() - before, 1);
}

// Every request to this server is answered with kExample. The key "K3y" should appear in each
// posted body.
struct ServiceFixture : ::testing::Test {
  FixtureServer server{[](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = kExample;
    return reply;
  }};
  Settings settings{server.BaseUrl(), "K3y", "", ""};
};

// The code is percent-encoded, so "&" and "=" inside it cannot add or override a parameter. An
// empty code still sends "two=".
TEST_F(ServiceFixture, QueryPostsTheCodeAndShowsRawReplyAndBook) {
  struct Case {
    const char* code;
    const char* body;
  };
  const Case cases[] = {
      {"600123", "&two=600123&key=K3y"},
      {"", "&two=&key=K3y"},
      {"600123&key=x&two=1", "&two=600123%26key%3Dx%26two%3D1&key=K3y"},
  };
  for (const auto& c : cases) {
    MemoryWindow window;
    window.SetControlText(Control::编辑框2, c.code);
    QueryTenLevels(window, settings);
    EXPECT_EQ(server.Requests().back().body, c.body);
    EXPECT_EQ(server.Requests().back().method, "POST");
    EXPECT_EQ(window.Text(Control::编辑框1), kExample);
    EXPECT_EQ(window.Runs(kBox).size(), 53u);
  }
}

// Only the newest ticket of a view may apply. ApplyDisplay returns false for the older ticket, and
// run 2 keeps the newer text.
TEST(QueryTenLevels, OlderReplyArrivingLateIsDropped) {
  MemoryWindow window;
  DisplayTicket older = window.BeginDisplay(View::kTenLevels);
  DisplayTicket newer = window.BeginDisplay(View::kTenLevels);
  EXPECT_TRUE(window.ApplyDisplay(newer, [](WindowOps& w) { ShowTenLevels(w, kExample); }));
  EXPECT_FALSE(window.ApplyDisplay(older, [](WindowOps& w) { ShowTenLevels(w, "c,旧|[x]"); }));
  EXPECT_EQ(window.Runs(kBox)[1].text, "名称");
  // Other views are independent.
  DisplayTicket other = window.BeginDisplay(View::kBigOrders);
  EXPECT_TRUE(window.IsCurrent(other));
  EXPECT_TRUE(window.IsCurrent(newer));
}

}  // namespace
}  // namespace tenlevel
