#include "queries/order_queue.h"

#include <gtest/gtest.h>

#include <climits>

#include "window/memory_window.h"
#include "text/text.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

constexpr Control kBidLabel = Control::标签_买一;
constexpr Control kAskLabel = Control::标签_卖一;
constexpr Control kBidBox = Control::超级编辑框_买一五十;
constexpr Control kAskBox = Control::超级编辑框_卖一五十;
constexpr Colour kBlack = 0x000000;
constexpr Colour kViolet = 0xFF0090;
constexpr Colour kRed = 0x0000FF;

// "p|a|b|v1|v2|..." with `count` volumes 100, 200, ...
std::string Section(const char* price, int count) {
  std::string s = std::string(price) + "|a|b";
  for (int i = 1; i <= count; ++i) s += "|" + std::to_string(i * 100);
  return s;
}

// A window whose labels and boxes already show an earlier reply.
struct Filled {
  MemoryWindow window;
  Filled() {
    window.SetControlText(kBidLabel, "bid before");
    window.SetControlText(kAskLabel, "ask before");
    window.RichInsertColoured(kBidBox, kRed, "old");
    window.RichInsertColoured(kAskBox, kRed, "old");
  }
};

TEST(QueueEntryFor, LotsTextAndColourBySize) {
  struct Case {
    const char* volume;
    const char* text;
    Colour colour;
  };
  const Case cases[] = {
      {"12345", "123.45", kViolet},
      {"150", "1.5", kBlack},
      {"100", "1", kBlack},
      {"0", "0", kBlack},
      {"9949", "99.49", kBlack},
      {"9950", "99.5", kViolet},
      {"99949", "999.49", kViolet},
      {"99950", "999.5", kRed},
      {"1", "0.01", kBlack},
      {"-500", "-5", kBlack},
      {"-5000", "-50", kViolet},
      {"-99950", "-999.5", kRed},
      {"", "0", kBlack},
      {"abc", "0", kBlack},
      {"12abc", "0.12", kBlack},
      {"+250", "2.5", kBlack},
      {"99999999999", "21474836.47", kRed},
  };
  for (const auto& c : cases) {
    QueueEntry entry = QueueEntryFor(c.volume);
    EXPECT_EQ(entry.text, c.text) << c.volume;
    EXPECT_EQ(entry.colour, c.colour) << c.volume;
  }
  EXPECT_EQ(kViolet, Rgb(144, 0, 255));
  EXPECT_EQ(kRed, Rgb(255, 0, 0));
}

// The entry is worked out in integers; it must equal the number rules on lots = volume / 100.
TEST(QueueEntryFor, MatchesTheNumberRulesOnLots) {
  std::vector<long long> volumes = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 50, -2147483599};
  for (long long v = -200000; v <= 200000; v += 13) volumes.push_back(v);
  for (long long v = 1; v < INT_MAX / 3; v = v * 3 + 49) {
    volumes.push_back(v);
    volumes.push_back(-v);
  }
  for (long long volume : volumes) {
    const double lots = static_cast<double>(volume) / 100.0;
    const size_t wholeWidth = NumberToText(RoundTo(lots, 0)).size();
    const Colour colour = wholeWidth <= 2 ? kBlack : wholeWidth == 3 ? kViolet : kRed;
    const QueueEntry entry = QueueEntryFor(std::to_string(volume));
    EXPECT_EQ(entry.text, NumberToText(RoundTo(lots, 2))) << volume;
    EXPECT_EQ(entry.colour, colour) << volume;
  }
}

TEST(FillOrderQueue, UnusableRepliesClearBothBoxesAndKeepTheLabels) {
  for (const char* reply : {"", "10.50|12|3400|100", "||||", "10.50|12||||10.51|8",
                            "10.50|12|3400|100||", "10.50|12|3400|100||||", "|||"}) {
    Filled f;
    FillOrderQueue(f.window, reply);
    EXPECT_EQ(f.window.Text(kBidBox), "") << reply;
    EXPECT_EQ(f.window.Text(kAskBox), "") << reply;
    EXPECT_TRUE(f.window.Runs(kBidBox).empty()) << reply;
    EXPECT_EQ(f.window.Text(kBidLabel), "bid before") << reply;
    EXPECT_EQ(f.window.Text(kAskLabel), "ask before") << reply;
  }
}

TEST(FillOrderQueue, FillsEachUsableSideOnly) {
  struct Case {
    const char* reply;
    const char* bidLabel;
    const char* bidBox;
    const char* askLabel;
    const char* askBox;
  };
  const Case cases[] = {
      {"10.50|12|3400||||10.51|8|2100", "   价格：10.50       12       3400", "",
       "   价格：10.51       8       2100", ""},
      // A two-field bid section is skipped; the ask side is still filled.
      {"10.50|12||||10.51|8|2100|500|150", "bid before", "", "   价格：10.51       8       2100",
       "5    1.5    "},
      // A trailing separator adds no entry; a third section is ignored.
      {"1|2|3||||4|5|6|100|", "   价格：1       2       3", "", "   价格：4       5       6",
       "1    "},
      {"1|2|3|100||||4|5|6||||7|8|9|200", "   价格：1       2       3", "1    ",
       "   价格：4       5       6", ""},
      // Five separators: the first four part the sections, the fifth leads the ask section.
      {"1|2|3|||||4|5|6", "   价格：1       2       3", "", "   价格：       4       5",
       "0.06    "},
      // Empty header fields still make a usable section; an empty volume shows "0".
      {"||||||||||||", "bid before", "", "ask before", ""},
      {"||||1|2|3||4", "bid before", "", "   价格：1       2       3", "0    0.04    "},
  };
  for (const auto& c : cases) {
    Filled f;
    FillOrderQueue(f.window, c.reply);
    EXPECT_EQ(f.window.Text(kBidLabel), c.bidLabel) << c.reply;
    EXPECT_EQ(f.window.Text(kBidBox), c.bidBox) << c.reply;
    EXPECT_EQ(f.window.Text(kAskLabel), c.askLabel) << c.reply;
    EXPECT_EQ(f.window.Text(kAskBox), c.askBox) << c.reply;
  }
}

TEST(FillOrderQueue, TenEntriesToALineEachARunWithItsSpaces) {
  struct Case {
    int volumes;
    size_t runs;  // entries plus line breaks
    size_t lines;
  };
  const Case cases[] = {{1, 1, 1}, {10, 10, 1}, {11, 12, 2}, {25, 27, 3}, {5000, 5499, 500}};
  for (const auto& c : cases) {
    MemoryWindow window;
    FillOrderQueue(window, Section("10.50", c.volumes) + "||||" + Section("10.51", 0));
    auto runs = window.Runs(kBidBox);
    ASSERT_EQ(runs.size(), c.runs) << c.volumes;
    size_t lines = 1, entry = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].text == "\r\n") {
        EXPECT_EQ(entry % 10, 0u) << "break after entry " << entry;
        ++lines;
        continue;
      }
      ++entry;
      EXPECT_EQ(runs[i].text, QueueEntryFor(std::to_string(entry * 100)).text + "    ");
      // The box keeps its own font; only the colour changes.
      EXPECT_EQ(runs[i].format.font, "宋体");
      EXPECT_EQ(runs[i].format.size, 9);
      EXPECT_EQ(runs[i].format.effects, 0);
    }
    EXPECT_EQ(lines, c.lines) << c.volumes;
    EXPECT_NE(runs.back().text, "\r\n");
    EXPECT_TRUE(window.Runs(kAskBox).empty());
  }
  MemoryWindow window;
  FillOrderQueue(window, Section("p", 25) + "||||q|1|2");
  EXPECT_EQ(window.Text(kBidBox),
            "1    2    3    4    5    6    7    8    9    10    \r\n"
            "11    12    13    14    15    16    17    18    19    20    \r\n"
            "21    22    23    24    25    ");
}

TEST(FillOrderQueue, EntriesAreColouredBySize) {
  MemoryWindow window;
  FillOrderQueue(window, "||||p|a|b|9949|9950|99949|99950|-500|-5000|x");
  struct Expected {
    const char* text;
    Colour colour;
  };
  const Expected expected[] = {
      {"99.49    ", kBlack}, {"99.5    ", kViolet}, {"999.49    ", kViolet}, {"999.5    ", kRed},
      {"-5    ", kBlack},    {"-50    ", kViolet},  {"0    ", kBlack}};
  auto runs = window.Runs(kAskBox);
  ASSERT_EQ(runs.size(), std::size(expected));
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].text, expected[i].text);
    EXPECT_EQ(runs[i].format.colour, expected[i].colour) << expected[i].text;
  }
}

TEST(FillOrderQueue, IsAppliedInOneWindowStep) {
  MemoryWindow window;
  int before = window.Operations();
  FillOrderQueue(window, Section("a", 300) + "||||" + Section("b", 300));
  EXPECT_EQ(window.Operations() - before, 1);
}

struct OrderQueueService : ::testing::Test {
  FixtureServer server{[](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = "10.50|12|3400|12345||||10.51|8|2100|150";
    return reply;
  }};
  Settings settings{server.BaseUrl(), "K3y", "", ""};
};

TEST_F(OrderQueueService, QueryPostsTheCodeAndShowsRawReplyAndBothSides) {
  struct Case {
    const char* code;
    const char* body;
  };
  const Case cases[] = {
      {"600123", "&wt=600123&key=K3y"},
      {"", "&wt=&key=K3y"},
      {"1&da=2", "&wt=1%26da%3D2&key=K3y"},
  };
  for (const auto& c : cases) {
    MemoryWindow window;
    window.SetControlText(Control::编辑框2, c.code);
    QueryOrderQueue(window, settings);
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests().back().body, c.body);
    EXPECT_EQ(window.Text(Control::编辑框1), "10.50|12|3400|12345||||10.51|8|2100|150");
    EXPECT_EQ(window.Text(kBidBox), "123.45    ");
    EXPECT_EQ(window.Text(kAskBox), "1.5    ");
    EXPECT_EQ(window.Text(kAskLabel), "   价格：10.51       8       2100");
  }
}

TEST(QueryOrderQueue, OlderReplyArrivingLateIsDropped) {
  MemoryWindow window;
  DisplayTicket older = window.BeginDisplay(View::kOrderQueue);
  DisplayTicket newer = window.BeginDisplay(View::kOrderQueue);
  EXPECT_TRUE(
      window.ApplyDisplay(newer, [](WindowOps& w) { FillOrderQueue(w, "n|1|2|100||||x"); }));
  EXPECT_FALSE(window.ApplyDisplay(
      older, [](WindowOps& w) { FillOrderQueue(w, "o|1|2|200||||o|1|2|300"); }));
  EXPECT_EQ(window.Text(kBidBox), "1    ");
  EXPECT_EQ(window.Text(kBidLabel), "   价格：n       1       2");
}

}  // namespace
}  // namespace tenlevel
