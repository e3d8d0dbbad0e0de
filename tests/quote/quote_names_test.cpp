#include "quote/quote_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fixture_server.h"
#include "text/text.h"

namespace tenlevel {
namespace {

// A whole quote line of `symbol` named "名" and its code.
std::string LineOf(const std::string& symbol) {
  return "var hq_str_" + symbol + "=\"名" + symbol.substr(2) +
         ",10.50,10.48,10.55,10.60,10.40,10.54,10.55,1234500,13000000.00,"
         "100,10.54,200,10.53,300,10.52,400,10.51,500,10.50,"
         "100,10.55,200,10.56,300,10.57,400,10.58,500,10.59,2024-01-02,15:00:00,00\";\n";
}

TEST(QuoteNames, NamesOfEveryAnsweredCodeAHundredPerRequest) {
  // sz000001 is unknown (`=""`); a request that asks for sh600150 fails with HTTP 500.
  FixtureServer server([](const FixtureRequest& request) {
    FixtureReply reply;
    for (const std::string& symbol : Split(TextAfterLast(request.target, "/list="), ",")) {
      if (symbol == "sh600150") reply.status = 500;
      reply.body += symbol == "sz000001" ? "var hq_str_sz000001=\"\";\n" : LineOf(symbol);
    }
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  std::vector<std::string> codes = {"000001"};
  for (int i = 0; i < 199; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 600000 + i);
    codes.push_back(code);
  }
  const Settings settings{"http://127.0.0.1:1/", "k", "127.0.0.1:" + std::to_string(server.Port()),
                          ""};
  const NameFetch fetch = FetchStockNames(codes, settings);
  EXPECT_EQ(server.RequestCount(), 2u);
  ASSERT_EQ(fetch.names.size(), 99u);  // the first request's, but for the unknown code
  EXPECT_EQ(fetch.names.front(), (std::pair<std::string, std::string>{"600000", "名600000"}));
  EXPECT_EQ(fetch.names.back(), (std::pair<std::string, std::string>{"600098", "名600098"}));
  EXPECT_EQ(fetch.failure, "HTTP 500");
  EXPECT_TRUE(fetch.failedUrl.find("list=sh600099,") != std::string::npos) << fetch.failedUrl;

  const NameFetch refused = FetchStockNames({"600000", "12345"}, settings);
  EXPECT_TRUE(refused.names.empty());
  EXPECT_EQ(refused.failure, "not a six-digit code or market symbol: 12345");
  EXPECT_EQ(refused.failedUrl, "");
  EXPECT_EQ(server.RequestCount(), 2u);
}

}  // namespace
}  // namespace tenlevel
