// Lines the public quote endpoint really sends, through `quote --json` and `quotes --json`: each
// command shows the state the line shows, and never another stock's quote as the one asked for.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cli/cli_run.h"
#include "cli/json_text.h"
#include "support/fixture_server.h"
#include "support/real_quote_lines.h"
#include "text/gbk.h"
#include "text/text.h"

namespace tenlevel {
namespace {

// The reply to each symbol asked for. A bare 000001 is Shenzhen's, so the index's line answers
// it as the endpoint would answer a mix-up; the Beijing stock is answered under the symbol it is
// asked as.
const std::map<std::string, std::string>& Replies() {
  static const std::map<std::string, std::string> replies = {
      {"sz160922", kFundBeforeFirstTrade},   {"sh600001", kDelistedLine},
      {"sz000001", kShanghaiIndexLine},      {"sh000001", kShanghaiIndexLine},
      {"sz920371", BeijingLine("sz920371")}, {"bj920371", BeijingLine("bj920371")},
  };
  return replies;
}

struct QuoteLinesCommand : ::testing::Test {
  // The Beijing stock's reply comes in UTF-8, labelled so, as some endpoints send it.
  FixtureServer server{[](const FixtureRequest& request) {
    const auto found = Replies().find(TextAfterLast(request.target, "/list="));
    FixtureReply reply = Ok(found == Replies().end() ? "" : found->second);
    if (reply.body.find("920371") != std::string::npos) {
      reply.body = GbkToUtf8(reply.body);
      reply.headerLines = {"Content-Type: application/javascript; charset=utf-8"};
    }
    return reply;
  }};
  Settings settings{"http://127.0.0.1:1/", "S3cretKey0000000A",
                    "127.0.0.1:" + std::to_string(server.Port()), ""};
};

// What each command shows of a line: the state, the name, the price, the volume in lots, whether
// there is a change; or, for the index asked as 000001, the failure.
struct LineCase {
  const char* code;
  int exit;
  const char* state;
  const char* name;  // GBK
  double price;
  long long lots;
  bool change;
};
constexpr LineCase kCases[] = {
    {"160922", 0, "notTraded", "恒生中小", 0, 0, false},
    {"600001", 0, "delisted", "邯郸钢铁", 0, 0, false},
    {"920371", 0, "ok", "欧福蛋业", 9.03, 47379, true},
    {"000001", 1, "failed", "", 0, 0, false},
};

TEST_F(QuoteLinesCommand, QuotesShowsTheStateOfEachLine) {
  ASSERT_TRUE(server.Ok());
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(c.code);
    const CliResult run = RunCommand({"--json", "quotes", c.code}, settings);
    EXPECT_EQ(run.code, c.exit) << run.err;
    const Json json = Json::parse(run.out, nullptr, false);
    ASSERT_TRUE(json.contains("quotes")) << run.out;
    const Json& row = json["quotes"][0];
    EXPECT_EQ(row["state"], c.state);
    EXPECT_EQ(json["ok"], c.exit == 0);
    if (c.exit != 0) {
      EXPECT_EQ(json["requests"][0]["error"], "the reply holds sh000001");
      EXPECT_TRUE(row["name"].is_null());
      EXPECT_TRUE(row["change"].is_null());
      continue;
    }
    EXPECT_EQ(row["name"], GbkToUtf8(c.name));
    EXPECT_DOUBLE_EQ(row["price"].get<double>(), c.price);
    EXPECT_EQ(row["volumeLots"], c.lots);
    EXPECT_EQ(!row["change"].is_null(), c.change);
    EXPECT_EQ(!row["changePercent"].is_null(), c.change);
  }
  // Asked by its own symbol, the index's line is the index: a Shanghai index counts in lots.
  const CliResult index = RunCommand({"--json", "quotes", "sh000001"}, settings);
  EXPECT_EQ(index.code, 0) << index.err;
  const Json row = Json::parse(index.out, nullptr, false)["quotes"][0];
  EXPECT_EQ(row["state"], "ok");
  EXPECT_EQ(row["volumeLots"], 149742107);
  EXPECT_FALSE(row["change"].is_null());
}

TEST_F(QuoteLinesCommand, QuoteShowsTheStateOfEachLine) {
  ASSERT_TRUE(server.Ok());
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(c.code);
    const CliResult run = RunCommand({"--json", "quote", c.code}, settings);
    EXPECT_EQ(run.code, c.exit) << run.err;
    const Json json = Json::parse(run.out, nullptr, false);
    ASSERT_TRUE(json.is_object()) << run.out;
    EXPECT_EQ(json["ok"], c.exit == 0);
    if (c.exit != 0) {
      EXPECT_EQ(json["error"], "the reply holds sh000001");
      EXPECT_FALSE(json.contains("quote"));
      EXPECT_NE(run.err.find(": the reply holds sh000001\n"), std::string::npos) << run.err;
      continue;
    }
    const Json& quote = json["quote"];
    EXPECT_EQ(quote["code"], c.code);
    EXPECT_EQ(quote["state"], c.state);
    EXPECT_EQ(quote["name"], GbkToUtf8(c.name));
    EXPECT_DOUBLE_EQ(TextToNumber(quote["price"].get<std::string>()), c.price);
    EXPECT_EQ(quote["volumeLots"], c.lots);
    EXPECT_EQ(!quote["change"].is_null(), c.change);
  }
}

}  // namespace
}  // namespace tenlevel
