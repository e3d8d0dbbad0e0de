#include "queries/service_log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "queries/service_request.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

TEST(ServiceLog, NamesTheViewByTheBodysFields) {
  struct Case {
    const char* body;
    std::optional<View> view;
  } cases[] = {
      {"&two=600123&key=k", View::kTenLevels},
      {"&two=&key=k", View::kTenLevels},
      {"&wt=600123&key=k", View::kOrderQueue},
      {"&da=600123&key=k", View::kBigOrders},
      {"&zb=600123&key=k", View::kTicks},
      {"&zb=600123&page=2&key=k", View::kTickPage},
      {"&zb=600123&key=%26page%3D", View::kTicks},  // an encoded key adds no field
      {"&key=k", std::nullopt},
      {"", std::nullopt},
      {"two=600123", std::nullopt},
      {"&twox=1&key=k", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ViewOfServiceBody(c.body), c.view) << c.body;
}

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

TEST(ServiceLog, EntriesSayHowLongAndWhetherItFailed) {
  ServiceCall ok{View::kBigOrders, std::chrono::system_clock::now(), std::chrono::milliseconds(120),
                 false};
  std::string text = ServiceCallText(ok);
  EXPECT_TRUE(text.starts_with("大单 ")) << text;
  EXPECT_TRUE(text.ends_with(" 用时120毫秒")) << text;
  ServiceCall failed{View::kTickPage, ok.started, std::chrono::milliseconds(2504), true};
  EXPECT_TRUE(ServiceCallText(failed).ends_with(" 失败 用时2.50秒")) << ServiceCallText(failed);
  EXPECT_EQ(FailureNote("http://u:pw@h:1/p?key=s"), "无应答：http://h:1/p");
}

TEST(ServiceLog, PostToServiceReportsEachRequestWithoutItsBody) {
  FixtureServer server([](const FixtureRequest& request) {
    FixtureReply reply;
    reply.body = request.body.starts_with("&two=") ? "reply" : "";
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  std::mutex mutex;
  std::vector<ServiceCall> calls;
  SetServiceCallObserver([&](const ServiceCall& call) {
    std::lock_guard lock(mutex);
    calls.push_back(call);
  });
  Settings settings{server.BaseUrl(), "secret", "", ""};
  auto before = std::chrono::system_clock::now();
  EXPECT_EQ(PostToService(settings, ServiceBody({{"two", "600123"}}, settings.accessKey)), "reply");
  EXPECT_EQ(PostToService(settings, ServiceBody({{"da", "600123"}}, settings.accessKey)), "");
  PostToService(settings, "&other=1");  // no view: not reported
  SetServiceCallObserver({});
  PostToService(settings, ServiceBody({{"two", "600123"}}, settings.accessKey));

  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].view, View::kTenLevels);
  EXPECT_FALSE(calls[0].failed);
  EXPECT_GE(calls[0].started, before);
  EXPECT_EQ(calls[1].view, View::kBigOrders);
  EXPECT_TRUE(calls[1].failed);  // an empty reply counts as none
}

}  // namespace
}  // namespace tenlevel
