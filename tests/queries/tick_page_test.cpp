#include "queries/tick_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "window/memory_window.h"
#include "queries/clicks.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

constexpr Control kPageList = Control::超级列表框_逐笔1;
const char* const kPageExample =
    "2^^a|b|09:30:01.500|10.23|500|5115|x|y|2/a|b|09:30:02.000|10.24|100|1024|x|y|1";

using Row = std::vector<std::string>;

// The data service and the quote endpoint on one loopback server; every quote reads "涨0.7%".
struct PageServer : ::testing::Test {
  std::mutex mutex;
  std::string serviceReply = kPageExample;
  std::function<void()> onLookup;  // runs on the server thread before each quote lookup is answered

  FixtureServer server{[this](const FixtureRequest& request) {
    FixtureReply reply;
    std::lock_guard lock(mutex);
    if (request.method == "POST") {
      reply.body = serviceReply;
    } else {
      if (onLookup) onLookup();
      reply.body = "var hq_str_sh600123=\"n,10.50,10.48,10.55";
      for (int field = 5; field <= 33; ++field) reply.body += ",0";
      reply.body += "\";\n";
    }
    return reply;
  }};
  Settings settings{server.BaseUrl(), "K3y", "127.0.0.1:" + std::to_string(server.Port()), ""};

  void Reply(std::string reply) {
    std::lock_guard lock(mutex);
    serviceReply = std::move(reply);
  }
  std::string LastServiceBody() {
    std::string body;
    for (const auto& request : server.Requests()) {
      if (request.method == "POST") body = request.body;
    }
    return body;
  }
  size_t PageRequests() {
    size_t count = 0;
    for (const auto& request : server.Requests()) {
      count += request.body.find("&page=") != std::string::npos;
    }
    return count;
  }
};

TEST_F(PageServer, ExampleReplySetsThePageCountAndTwoRows) {
  MemoryWindow window;
  QueryTickPage(window, settings);
  EXPECT_EQ(window.Text(Control::总页数), "总页数：2 页");
  EXPECT_EQ(window.Rows(kPageList),
            std::vector<Row>({{"1", "09:30:01", "10.23", "涨0.7%", "5", "5115", "买入(小)"},
                              {"2", "09:30:02", "10.24", "涨0.7%", "1", "1024", "卖出(小)"}}));
  EXPECT_EQ(window.Text(Control::编辑框1), kPageExample);
  // Every page numbers its rows from 1 again.
  QueryTickPage(window, settings);
  ASSERT_EQ(window.Rows(kPageList).size(), 2u);
  EXPECT_EQ(window.Rows(kPageList)[0][0], "1");
}

// A live refresh of the page keeps its rows and its page count until every lookup is back, then
// shows both in one step; a reply without "/" leaves them as they were.
TEST_F(PageServer, RefreshKeepsRowsAndCountUntilTheWholePageIsBuilt) {
  MemoryWindow window;
  window.SetControlText(Control::总页数, "总页数：9 页");
  window.ListInsertRow(kPageList);
  window.ListSetCell(kPageList, 0, 1, "old");
  std::vector<std::string> seen;  // page count and first time cell at each lookup
  onLookup = [&] {
    seen.push_back(window.Text(Control::总页数) + " " + window.Rows(kPageList).at(0).at(1));
  };
  EXPECT_EQ(RefreshTickPage(window, settings).end, QueryEnd::kShown);
  EXPECT_EQ(seen, std::vector<std::string>(2, "总页数：9 页 old"));
  EXPECT_EQ(window.Text(Control::总页数), "总页数：2 页");
  ASSERT_EQ(window.Rows(kPageList).size(), 2u);
  EXPECT_EQ(window.Rows(kPageList)[1][1], "09:30:02");

  Reply("error text");
  QueryReport report = RefreshTickPage(window, settings);
  EXPECT_EQ(report.end, QueryEnd::kFailed);
  EXPECT_TRUE(report.dataKept);
  EXPECT_EQ(window.Text(Control::总页数), "总页数：2 页");
  EXPECT_EQ(window.Rows(kPageList).size(), 2u);
}

TEST_F(PageServer, ReplyShapesDecideCountAndRows) {
  struct Case {
    const char* reply;
    const char* pages;                          // 总页数 afterwards
    std::vector<std::string> timesAndDirections;  // "time direction" per row
  };
  const Case cases[] = {
      {"", "总页数：0 页", {}},                                // empty reply: label kept
      {"3^^a|b|t.1|1|100|1|x|y|2", "总页数：0 页", {}},       // no "/": no record at all
      {"a|b|t.1|1|100|1|x|y|2/", "总页数： 页", {"t 买入(小)"}},  // no "^^", trailing "/"
      {"4^^a|b|t.1|1|100|1/a|b|t.2|1|100/a|b|t.3|1|100|1|x|y|2 ",
       "总页数：4 页",
       {"t ", "t 卖出(小)"}},  // 6 fields: no direction; 5 fields skipped; "2 " is no buy
      {"5^^/", "总页数：5 页", {}},
  };
  for (const auto& c : cases) {
    Reply(c.reply);
    MemoryWindow window;
    QueryTickPage(window, settings);
    EXPECT_EQ(window.Text(Control::总页数), c.pages) << c.reply;
    std::vector<std::string> got;
    for (const auto& row : window.Rows(kPageList)) got.push_back(row[1] + " " + row[6]);
    EXPECT_EQ(got, c.timesAndDirections) << c.reply;
  }
}

TEST_F(PageServer, PageNumberIsEncodedLikeTheCode) {
  struct Case {
    const char* code;
    const char* page;
    const char* body;
  };
  const Case cases[] = {
      {"600123", "1", "&zb=600123&page=1&key=K3y"},
      {"600123", "", "&zb=600123&page=&key=K3y"},
      {"600123", "2&key=x", "&zb=600123&page=2%26key%3Dx&key=K3y"},
  };
  for (const auto& c : cases) {
    MemoryWindow window;
    window.SetControlText(Control::编辑框2, c.code);
    window.SetControlText(Control::页码, c.page);
    QueryTickPage(window, settings);
    EXPECT_EQ(LastServiceBody(), c.body);
  }
}

TEST_F(PageServer, SwitchingToPageOneStartsThePagedQueryAndPageZeroNothing) {
  MemoryWindow window;
  window.SelectTab(Control::选择夹1, 0);
  TickTabChanged(window, settings);
  ASSERT_TRUE(window.WaitWorkers(std::chrono::seconds(10)));
  EXPECT_EQ(server.RequestCount(), 0u);

  window.SelectTab(Control::选择夹1, 1);
  TickTabChanged(window, settings);
  ASSERT_TRUE(window.WaitWorkers(std::chrono::seconds(10)));
  EXPECT_EQ(PageRequests(), 1u);
  EXPECT_EQ(window.Rows(kPageList).size(), 2u);

  // "逐笔数据" brings page 0 to the front and starts only the real-time query.
  TicksClicked(window, settings);
  ASSERT_TRUE(window.WaitWorkers(std::chrono::seconds(10)));
  EXPECT_EQ(window.SelectedTab(Control::选择夹1), 0);
  EXPECT_EQ(PageRequests(), 1u);
  EXPECT_EQ(LastServiceBody(), "&zb=600123&key=K3y");
}

}  // namespace
}  // namespace tenlevel
