#include "queries/ticks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

#include "window/memory_window.h"
#include "queries/tick_rows.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

constexpr Control kTickList = Control::超级列表框_逐笔;
const char* const kOneRecord = "7|09:30:01.500|10.23|500|5115|0|0|2";
const RowColours kMedium{Rgb(0, 128, 0), Rgb(255, 255, 255)};

// A quote line of 34 fields whose change text is "涨0.7%" (open 10.50, close 10.48, price 10.55).
std::string QuoteReplyFor(const std::string& symbol) {
  std::string line = "var hq_str_" + symbol + "=\"名称,10.50,10.48,10.55";
  for (int field = 5; field <= 33; ++field) line += ",0";
  return line + "\";\n";
}

// The data service and the quote endpoint on one loopback server. Quote lookups whose 1-based
// number is in `failingLookups` get a reply without a quote line.
struct TickServer : ::testing::Test {
  std::mutex mutex;
  std::string serviceReply = kOneRecord;
  std::string quoteSymbol = "sh600123";
  std::set<int> failingLookups;
  std::function<void(int)> onLookup;  // runs on the server thread before answering lookup n
  std::function<void()> onServiceRequest;
  int lookups = 0;

  FixtureServer server{[this](const FixtureRequest& request) {
    FixtureReply reply;
    std::lock_guard lock(mutex);
    if (request.method == "POST") {
      if (onServiceRequest) onServiceRequest();
      reply.body = serviceReply;
    } else {
      ++lookups;
      if (onLookup) onLookup(lookups);
      reply.body = failingLookups.count(lookups) ? "var hq_str_x=\"\";\n" : QuoteReplyFor(quoteSymbol);
    }
    return reply;
  }};
  Settings settings{server.BaseUrl(), "K3y", "127.0.0.1:" + std::to_string(server.Port()), ""};

  std::string LastServiceBody() {
    std::string body;
    for (const auto& request : server.Requests()) {
      if (request.method == "POST") body = request.body;
    }
    return body;
  }
  std::vector<std::string> LookupTargets() {
    std::vector<std::string> targets;
    for (const auto& request : server.Requests()) {
      if (request.method == "GET") targets.push_back(request.target);
    }
    return targets;
  }
};

using Row = std::vector<std::string>;

TEST(TickRows, AmountsLotsClassesAndDirections) {
  struct Case {
    const char* price;
    const char* volume;
    const char* size;
    const char* flag;  // nullptr: the record has no direction field
    const char* time;
    Row cells;  // columns 1-6
    std::optional<RowColours> colours;
  };
  const RowColours kLarge{Rgb(144, 0, 255), Rgb(255, 255, 255)};
  const RowColours kHuge{Rgb(255, 0, 0), Rgb(255, 255, 255)};
  const Case cases[] = {
      {"10.23", "500", "5115", "2", "09:30:01.500", {"09:30:01", "10.23", "c", "5", "5115", "买入(小)"}, {}},
      {"10.23", "150", "1", "1", "t.", {"t", "10.23", "c", "2", "2046", "卖出(小)"}, {}},
      {"1.005", "100", "1", "1", "9", {"", "1.005", "c", "1", "100", "卖出(小)"}, {}},  // float price
      {"99.99", "100", "1", "1", "", {"", "99.99", "c", "1", "9999", "卖出(小)"}, {}},
      {"100", "100", "1", "1", "", {"", "100", "c", "1", "1万", "卖出(小)"}, {}},
      {"1234.56", "100", "1", "1", "", {"", "1234.56", "c", "1", "12.35万", "卖出(小)"}, {}},
      {"x", "y", "z", "", "", {"", "x", "c", "0", "0", "卖出(小)"}, {}},
      {"1", "100", "39999", "2 ", "", {"", "1", "c", "1", "100", "卖出(小)"}, {}},
      {"1", "100", "40000", "2", "", {"", "1", "c", "1", "100", "买入(中)"}, kMedium},
      {"1", "100", "200000", "1", "", {"", "1", "c", "1", "100", "卖出(中)"}, kMedium},
      {"1", "100", "200001", "1", "", {"", "1", "c", "1", "100", "卖出(大)"}, kLarge},
      {"1", "100", "999999", "1", "", {"", "1", "c", "1", "100", "卖出(大)"}, kLarge},
      {"1", "100", "1000000", "2", "", {"", "1", "c", "1", "100", "买入(特大)"}, kHuge},
      {"1", "100", "40000", nullptr, "", {"", "1", "c", "1", "100", ""}, kMedium},
  };
  for (const auto& c : cases) {
    TickFields fields{c.time, c.price, c.volume, c.size, std::nullopt};
    if (c.flag != nullptr) fields.direction = c.flag;
    TickRow row = BuildTickRow(fields, "c");
    EXPECT_EQ(Row(row.cells.begin(), row.cells.end()), c.cells) << c.price << " " << c.size;
    EXPECT_EQ(row.colours, c.colours) << c.size;
  }
}

TEST(TickRows, FieldsOfShortRecordsAreEmptyNeverOutOfRange) {
  std::vector<std::string_view> six = {"1", "t", "p", "v", "s", "x"};
  TickFields real = TickFieldsOf(six, 0);
  EXPECT_EQ(real.time, "t");
  EXPECT_EQ(real.sizeFigure, "s");
  EXPECT_FALSE(real.direction);
  TickFields paged = TickFieldsOf(six, 1);
  EXPECT_EQ(paged.time, "p");
  EXPECT_EQ(paged.sizeFigure, "x");
  EXPECT_FALSE(paged.direction);
  TickFields none = TickFieldsOf({}, 1);
  EXPECT_EQ(none.time, "");
  EXPECT_FALSE(none.direction);
}

TEST_F(TickServer, OneRecordReplyGivesOneRowWithTheChangeText) {
  MemoryWindow window;
  QueryTicks(window, settings);
  EXPECT_EQ(window.Rows(kTickList),
            std::vector<Row>({{"1", "09:30:01", "10.23", "涨0.7%", "5", "5115", "买入(小)"}}));
  EXPECT_EQ(window.Text(Control::编辑框1), kOneRecord);
  EXPECT_EQ(LookupTargets(), std::vector<std::string>({"/list=sh600123"}));
  EXPECT_TRUE(window.RowColourMap(kTickList).empty());
}

TEST_F(TickServer, ReplyShapesDecideTheRows) {
  struct Case {
    const char* reply;
    std::vector<std::string> numbersAndDirections;  // "number direction" per row
  };
  const Case cases[] = {
      {"", {}},
      {"error text", {}},
      {"1|t.0|1|100|1|x", {}},                 // one record needs 7 fields
      {"1|t.0|1|100|1|x|y", {"1 "}},           // 7 fields: a row, no direction field
      {"1|t|1|100|1|x|y|2,", {"1 买入(小)"}},  // trailing "," adds no row
      {"1|t|1|100|1|x|y|2,1|t|1|100|1,1|t|1|100|1|x,1|t|1|100|1|x|y|1",
       {"1 买入(小)", "2 ", "3 卖出(小)"}},    // 5 fields skipped, no number used up
      {",,|||,", {}},
  };
  for (const auto& c : cases) {
    serviceReply = c.reply;
    MemoryWindow window;
    QueryTicks(window, settings);
    std::vector<std::string> got;
    for (const auto& row : window.Rows(kTickList)) got.push_back(row[0] + " " + row[6]);
    EXPECT_EQ(got, c.numbersAndDirections) << c.reply;
    EXPECT_EQ(window.Text(Control::编辑框1), c.reply);
  }
}

TEST_F(TickServer, FailedLookupKeepsThePreviousChangeTextAndTheFillGoesOn) {
  serviceReply = "1|t|1|100|1|x|y|1,1|t|1|100|1|x|y|1,1|t|1|100|40000|x|y|1";
  failingLookups = {1, 3};
  MemoryWindow window;
  QueryTicks(window, settings);
  auto rows = window.Rows(kTickList);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][3], "");
  EXPECT_EQ(rows[1][3], "涨0.7%");
  EXPECT_EQ(rows[2][3], "涨0.7%");
  EXPECT_EQ(window.RowColourMap(kTickList), (std::map<int, RowColours>{{2, kMedium}}));
}

TEST_F(TickServer, LookupsShareOneConnectionAndFollowTheRewrittenCode) {
  serviceReply = "1|t|1|100|1|x|y|1,1|t|1|100|1|x|y|1,1|t|1|100|1|x|y|1";
  quoteSymbol = "sz000001";  // the endpoint names the stock by another code: later lookups use it
  MemoryWindow window;
  QueryTicks(window, settings);
  EXPECT_EQ(LookupTargets(),
            std::vector<std::string>({"/list=sh600123", "/list=sz000001", "/list=sz000001"}));
  // One connection for the service request, one shared by all lookups.
  EXPECT_EQ(server.ConnectionCount(), 2);
}

TEST_F(TickServer, RequestBodyListClearedBeforeItAndCodeReadAgainAfterIt) {
  struct Case {
    const char* code;
    const char* body;
  };
  const Case cases[] = {
      {"600123", "&zb=600123&key=K3y"},
      {"", "&zb=&key=K3y"},
      {"1&key=x", "&zb=1%26key%3Dx&key=K3y"},
  };
  for (const auto& c : cases) {
    MemoryWindow window;
    window.ListInsertRow(kTickList);
    window.ListSetRowColour(kTickList, 0, kMedium.text, kMedium.background);
    window.SetControlText(Control::编辑框2, c.code);
    size_t rowsDuringRequest = 99;
    onServiceRequest = [&] {
      rowsDuringRequest = window.Rows(kTickList).size();
      window.SetControlText(Control::编辑框2, "000002");  // edited while the request runs
    };
    QueryTicks(window, settings);
    EXPECT_EQ(LastServiceBody(), c.body);
    EXPECT_EQ(rowsDuringRequest, 0u);
    EXPECT_EQ(LookupTargets().back(), "/list=sz000002");
    EXPECT_TRUE(window.RowColourMap(kTickList).empty());  // row 0 is "小" now: no stale colour
  }
}

TEST_F(TickServer, NewerFillStopsAnOlderOneFromAddingRows) {
  serviceReply = "1|t|1|100|1|x|y|1,1|t|1|100|1|x|y|1,1|t|1|100|1|x|y|1";
  MemoryWindow window;
  onLookup = [&](int n) {
    if (n == 2) window.BeginDisplay(View::kTicks);  // a newer tick query starts meanwhile
  };
  QueryTicks(window, settings);
  EXPECT_EQ(window.Rows(kTickList).size(), 1u);
  std::lock_guard lock(mutex);
  EXPECT_EQ(lookups, 2);
}

TEST_F(TickServer, EachRowIsOneWindowStepWithItsProgress) {
  serviceReply = "1|t|1|100|1|x|y|1,1|t|1|100|1|x|y|1,short";
  MemoryWindow window;
  std::vector<std::pair<int, int>> progress;
  window.SetProgressHandler([&](Control list, int done, int total, ListFill fill) {
    EXPECT_EQ(list, kTickList);
    EXPECT_EQ(fill, ListFill::kRowByRow);
    progress.push_back({done, total});
  });
  int stepsBefore = 0;
  onServiceRequest = [&] { stepsBefore = window.Operations(); };
  QueryTicks(window, settings);
  // Raw reply, second read of the code, two rows and the closing progress step.
  EXPECT_EQ(window.Operations() - stepsBefore, 5);
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

// A live refresh: while the request and every lookup run the list shows its earlier rows, and
// the new rows replace them in one window step once the last lookup is back; the lookups still
// share one connection and only the progress is shown meanwhile.
TEST_F(TickServer, RefreshKeepsTheRowsUntilTheFillIsDoneThenSwapsInOneStep) {
  serviceReply = "1|t|1|100|1|x|y|1,1|t|1|100|40000|x|y|2,1|t|1|100|1|x|y|1";
  MemoryWindow window;
  const Row old = {"1", "old", "", "", "", "", ""};
  int r = window.ListInsertRow(kTickList);
  for (int c = 0; c < 7; ++c) window.ListSetCell(kTickList, r, c, old[static_cast<size_t>(c)]);
  std::vector<std::vector<Row>> seen;  // the list at each lookup and at the service request
  int stepsAtLastLookup = 0;
  onServiceRequest = [&] { seen.push_back(window.Rows(kTickList)); };
  onLookup = [&](int) {
    seen.push_back(window.Rows(kTickList));
    stepsAtLastLookup = window.Operations();
  };
  std::vector<std::pair<int, int>> progress;
  window.SetProgressHandler([&](Control, int done, int total, ListFill fill) {
    EXPECT_EQ(fill, ListFill::kWhole);
    progress.push_back({done, total});
  });
  QueryReport report = RefreshTicks(window, settings);
  EXPECT_EQ(report.end, QueryEnd::kShown);
  EXPECT_FALSE(report.dataKept);
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& rows : seen) EXPECT_EQ(rows, std::vector<Row>({old}));
  EXPECT_EQ(window.Operations() - stepsAtLastLookup, 1);  // the swap
  auto rows = window.Rows(kTickList);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], Row({"2", "", "1", "涨0.7%", "1", "100", "买入(中)"}));
  EXPECT_EQ(window.RowColourMap(kTickList), (std::map<int, RowColours>{{1, kMedium}}));
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
  EXPECT_EQ(window.Text(Control::编辑框1), serviceReply);
  EXPECT_EQ(server.ConnectionCount(), 2);  // the service request, and one for all lookups
}

// A refresh that brings nothing to show, or is stopped by a newer query before its rows are all
// built, leaves the earlier rows on screen, and its report says so.
TEST_F(TickServer, RefreshWithoutNewRowsLeavesTheEarlierOnes) {
  struct Case {
    const char* reply;
    bool supersede;  // a newer tick display begins at the second lookup
    QueryEnd end;
  };
  const Case cases[] = {
      {"", false, QueryEnd::kFailed},
      {"error text", false, QueryEnd::kFailed},
      {"1|t|1|100|1|x|y|1,1|t|1|100|1|x|y|1", true, QueryEnd::kSuperseded},
  };
  for (const auto& c : cases) {
    serviceReply = c.reply;
    MemoryWindow window;
    window.ListInsertRow(kTickList);
    window.ListSetCell(kTickList, 0, 1, "old");
    {
      std::lock_guard lock(mutex);
      lookups = 0;
      onLookup = [&](int n) {
        if (c.supersede && n == 2) window.BeginDisplay(View::kTicks);
      };
    }
    QueryReport report = RefreshTicks(window, settings);
    EXPECT_EQ(report.end, c.end) << c.reply;
    EXPECT_TRUE(report.dataKept) << c.reply;
    ASSERT_EQ(window.Rows(kTickList).size(), 1u) << c.reply;
    EXPECT_EQ(window.Rows(kTickList)[0][1], "old") << c.reply;
  }
}

}  // namespace
}  // namespace tenlevel
