#include "queries/service_log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "window/memory_window.h"
#include "queries/big_orders.h"
#include "queries/order_queue.h"
#include "queries/ten_levels.h"
#include "queries/tick_page.h"
#include "queries/ticks.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

TEST(ServiceLog, ShownUrlDropsCredentialsAndQuery) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"https://user:secret@data.example:8443/api/q", "https://data.example:8443/api/q"},
      {"http://host/path?key=secret#frag", "http://host/path"},
      {"http://a@b@host", "http://host"},
      {"host:8080/x?y", "host:8080/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownServiceUrl(c.url), c.shown) << c.url;
}

TEST(ServiceLog, ServiceTextIsTheFirstLineCutOnACharacter) {
  struct Case {
    std::string reply;
    std::string text;
  } cases[] = {
      {"错误：代码无效", "错误：代码无效"},
      {"\r\n  错误：代码无效  \r\nsecond line", "错误：代码无效"},
      {"", ""},
      {"a\tb\x01"
       "c",
       "abc"},
      // 60 bytes at most, never half a character.
      {"x错" + std::string(58, 'y'), "x错" + std::string(57, 'y')},
      {std::string(59, 'a') + "错误", std::string(59, 'a')},
      {"ab\xB4", "ab"},  // a lead byte without its second byte is dropped
  };
  for (const Case& c : cases) EXPECT_EQ(ServiceTextOf(c.reply), c.text) << c.reply;
}

TEST(ServiceLog, FailuresSayWhatHappenedInWords) {
  auto report = [](QueryEnd end, long status, std::string phrase, std::string text) {
    QueryReport r;
    r.view = View::kTenLevels;
    r.end = end;
    r.status = status;
    r.phrase = std::move(phrase);
    r.serviceText = std::move(text);
    return r;
  };
  struct Case {
    QueryReport report;
    std::string words;
  } cases[] = {
      {report(QueryEnd::kFailed, 404, "HTTP 404", "错误：代码无效"), "错误：代码无效（HTTP 404）"},
      {report(QueryEnd::kFailed, 200, "", "错误：代码无效"), "错误：代码无效"},
      {report(QueryEnd::kFailed, 500, "HTTP 500", ""), "HTTP 500"},
      {report(QueryEnd::kFailed, 0, "connection refused", ""), "connection refused"},
      {report(QueryEnd::kFailed, 200, "", ""), "无可显示的数据"},
      {report(QueryEnd::kCancelled, 0, "cancelled", ""), "已取消"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureText(c.report), c.words) << c.words;

  auto now = std::chrono::system_clock::now();
  QueryReport shown = report(QueryEnd::kShown, 200, "", "");
  shown.view = View::kBigOrders;
  shown.started = now;
  shown.took = std::chrono::milliseconds(120);
  EXPECT_TRUE(QueryStatusText(shown, now).starts_with("大单 ")) << QueryStatusText(shown, now);
  EXPECT_TRUE(QueryStatusText(shown, now).ends_with(" 用时120毫秒"));
  QueryReport failed = cases[0].report;
  failed.started = now;
  EXPECT_TRUE(QueryStatusText(failed, now).ends_with(" 失败：错误：代码无效（HTTP 404）"));
  QueryReport running = report(QueryEnd::kRunning, 0, "", "");
  running.started = now - std::chrono::milliseconds(3400);
  EXPECT_EQ(QueryStatusText(running, now), "十档 查询中 3秒");
}

// Each view's query against one reply: how it ends, and what the observer heard (a start, then
// the end, both naming the code).
TEST(ServiceLog, EveryQueryReportsItsEndAndNeverCallsAFailureShown) {
  using Query = QueryReport (*)(WindowOps&, const Settings&);
  struct View5 {
    const char* name;
    Query query;
    const char* usable;
  } views[] = {
      {"ten levels", QueryTenLevels, "600123,名称,10,x,x,x,10.5,11,9|b1[10.49/1]a1"},
      {"big orders", QueryBigOrders, "09:30:01,10.50,500,买盘|"},
      {"order queue", QueryOrderQueue, "10.50|12|3400|100||||10.51|8|2100|200"},
      {"ticks", QueryTicks, "1|09:30:01.0|10.5|100|5000|x|x|2,"},
      {"tick page", QueryTickPage, "3^^x|1|09:30:01.0|10.5|100|5000|x|x|x|2/"},
  };
  struct Reply {
    int status;
    std::string body;  // "" with usable = true: the view's usable reply
    bool usable;
    QueryEnd end;
  } replies[] = {
      {200, "", true, QueryEnd::kShown},
      {200, "错误：代码无效", false, QueryEnd::kFailed},
      {404, "错误：代码无效", false, QueryEnd::kFailed},
      {403, "", true, QueryEnd::kFailed},  // a usable body under a failing status still fails
      {200, "", false, QueryEnd::kFailed},
  };
  for (const View5& view : views) {
    for (const Reply& reply : replies) {
      SCOPED_TRACE(std::string(view.name) + " " + std::to_string(reply.status) + " " + reply.body);
      FixtureServer server([&](const FixtureRequest& request) {
        FixtureReply answer;
        answer.status = reply.status;
        answer.body = reply.usable ? view.usable : reply.body;
        // The tick lookups ask the same server for a quote line; none comes.
        if (request.method == "GET") answer.body.clear();
        return answer;
      });
      ASSERT_TRUE(server.Ok());
      Settings settings{server.BaseUrl(), "k", server.BaseUrl().substr(7), ""};
      settings.quoteHost.pop_back();  // host:port without the slash
      std::mutex mutex;
      std::vector<QueryReport> heard;
      SetQueryObserver([&](const QueryReport& r) {
        std::lock_guard lock(mutex);
        heard.push_back(r);
      });
      MemoryWindow window;
      window.SetControlText(Control::编辑框2, "600123");
      QueryReport end = view.query(window, settings);
      SetQueryObserver({});

      EXPECT_EQ(end.end, reply.end);
      EXPECT_EQ(end.code, "600123");
      EXPECT_EQ(end.status, reply.status);
      if (reply.end == QueryEnd::kFailed && !reply.body.empty()) {
        EXPECT_EQ(end.serviceText, "错误：代码无效");
      }
      ASSERT_EQ(heard.size(), 2u);
      EXPECT_EQ(heard[0].end, QueryEnd::kRunning);
      EXPECT_EQ(heard[0].code, "600123");
      EXPECT_EQ(heard[1].end, reply.end);
      EXPECT_EQ(heard[1].display, heard[0].display);
    }
  }
}

TEST(ServiceLog, ABookNamesItsStock) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = "600123,澄川科技,10,x,x,x,10.5,11,9|b1[10.49/1]a1";
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  MemoryWindow window;
  window.SetControlText(Control::编辑框2, "600123");
  QueryReport end = QueryTenLevels(window, Settings{server.BaseUrl(), "k", "", ""});
  EXPECT_EQ(end.end, QueryEnd::kShown);
  EXPECT_EQ(end.name, "澄川科技");
}

}  // namespace
}  // namespace tenlevel
