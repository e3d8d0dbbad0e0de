#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/cli.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

constexpr char kUp[] = "\xE6\xB6\xA8";    // "涨" in UTF-8
constexpr char kDown[] = "\xE8\xB7\x8C";  // "跌" in UTF-8

// The endpoint's line for a code: the price is 10.55 for 600001, 10.00 for 600002 and the previous
// close 10.48 otherwise; 688047 closed at its limit, 119.62 over 99.68. Code 600404 gets an empty
// quote. (Test sources are GBK.)
// The line names the symbol the request asked for ("sh600001", "sz399001").
std::string QuoteBody(const std::string& target) {
  const std::string symbol = target.substr(target.size() - 8);
  const std::string code = symbol.substr(2);
  if (code == "600404") return "var hq_str_sh600404=\"\";\n";
  const bool star = code == "688047";
  const std::string price = star               ? "119.62"
                            : code == "600001" ? "10.55"
                            : code == "600002" ? "10.00"
                                               : "10.48";
  return "var hq_str_" + symbol + "=\"浦发,10.50," + (star ? "99.68," : "10.48,") + price +
         ",10.60,10.40,10.54,10.55,1234500,13000000.00,"
         "12345,10.54,200,10.53,300,10.52,450,10.51,12350,10.50,"
         "100,10.55,250,10.56,399,10.57,400,10.58,501,10.59,2024-01-02,15:00:00,00\";\n";
}

struct QuoteCommandTest : ::testing::Test {
  FixtureServer server{[](const FixtureRequest& request) {
    FixtureReply reply;
    reply.body = QuoteBody(request.target);
    return reply;
  }};
  Settings settings{"http://127.0.0.1:1/", "S3cretKey0000000A",
                    "127.0.0.1:" + std::to_string(server.Port()), ""};

  int Run(std::vector<std::string> args, std::string& out, std::string& err) {
    std::ostringstream outStream, errStream;
    int code = RunCli(args, settings, CliOptions{false, false}, outStream, errStream);
    out = outStream.str();
    err = errStream.str();
    return code;
  }
};

TEST_F(QuoteCommandTest, JsonHoldsEveryOutput) {
  std::string out, err;
  ASSERT_EQ(Run({"--json", "quote", "600001"}, out, err), 0) << err;
  EXPECT_NE(out.find("\"url\": \"http://" + settings.quoteHost + "/list=sh600001\""),
            std::string::npos);
  EXPECT_NE(out.find("\"ok\": true"), std::string::npos);
  const std::string quote =
      "\"quote\": {\"code\": \"600001\", \"marketPrefix\": \"sh\", \"name\": "
      "\"\xE6\xB5\xA6\xE5\x8F\x91\", \"open\": \"10.50\", \"previousClose\": \"10.48\", "
      "\"price\": \"10.55\", \"high\": \"10.60\", \"low\": \"10.40\", \"time\": \"15:00:00\", "
      "\"change\": \"" +
      std::string(kUp) +
      "0.7%\", \"levels\": [\"10.59    5\", \"10.58    4\", "
      "\"10.57    4\", \"10.56    3\", \"10.55    1\", \"10.50    124\", \"10.51    5\", "
      "\"10.52    3\", \"10.53    2\", \"10.54    123\"], \"upperLimit\": 11.53, "
      "\"lowerLimit\": 9.43, \"state\": \"ok\", \"volumeLots\": 12345}";
  EXPECT_NE(out.find(quote), std::string::npos) << out;
  EXPECT_EQ(out.find(settings.accessKey), std::string::npos);
}

// The change follows the previous close; the limits follow the code's board, rounded to its tick.
TEST_F(QuoteCommandTest, ChangeAndLimitsFollowThePreviousCloseAndTheBoard) {
  const struct {
    const char* code;
    std::string change;
    std::string upper, lower;  // "" when there are none
  } cases[] = {
      {"600001", std::string(kUp) + "0.7%", "11.53", "9.43"},
      {"600002", std::string(kDown) + "4.6%", "11.53", "9.43"},
      {"600003", "0%", "11.53", "9.43"},
      {"688047", std::string(kUp) + "20%", "119.62", "79.74"},  // STAR: +-20%
      {"399001", "0%", "", ""},                                 // an index has no limits
  };
  for (const auto& c : cases) {
    std::string out, err;
    ASSERT_EQ(Run({"--json", "quote", c.code}, out, err), 0) << c.code;
    EXPECT_NE(out.find("\"change\": \"" + c.change + "\""), std::string::npos) << out;
    const std::string limits = c.upper.empty()
                                   ? "\"upperLimit\": null, \"lowerLimit\": null"
                                   : "\"upperLimit\": " + c.upper + ", \"lowerLimit\": " + c.lower;
    EXPECT_NE(out.find(limits), std::string::npos) << out;
    ASSERT_EQ(Run({"quote", c.code}, out, err), 0) << c.code;
    EXPECT_NE(out.find("change: " + c.change + "\n"), std::string::npos) << out;
    const std::string lines = c.upper.empty()
                                  ? "buy 1: 10.54    123\n"
                                  : "upper limit: " + c.upper + "\nlower limit: " + c.lower + "\n";
    EXPECT_NE(out.find(lines), std::string::npos) << out;
    if (c.upper.empty()) {
      EXPECT_EQ(out.find("limit:"), std::string::npos) << out;
    }
  }
}

TEST_F(QuoteCommandTest, HumanOutputListsTheLevelsAndLimits) {
  std::string out, err;
  ASSERT_EQ(Run({"quote"}, out, err), 0) << err;  // 600123 by default
  for (const char* line :
       {"code: 600123\n", "name: \xE6\xB5\xA6\xE5\x8F\x91\n", "previous close: 10.48\n",
        "sell 5: 10.59    5\n", "buy 1: 10.54    123\n", "upper limit: 11.53\n",
        "lower limit: 9.43\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
  }
}

TEST_F(QuoteCommandTest, NoUsableLineExitsWithOneErrorLine) {
  const std::string emptyQuoteUrl = "http://" + settings.quoteHost + "/list=sh600404";
  std::string out, err;
  EXPECT_EQ(Run({"--json", "quote", "600404"}, out, err), 1);
  EXPECT_EQ(err, "tenlevel-cli: quote: " + emptyQuoteUrl + ": no usable quote line\n");
  EXPECT_NE(out.find("\"ok\": false"), std::string::npos);
  EXPECT_EQ(out.find("\"quote\": {"), std::string::npos);

  settings.quoteHost = "127.0.0.1:1";
  EXPECT_EQ(Run({"quote", "000001"}, out, err), 1);
  EXPECT_EQ(err, "tenlevel-cli: quote: http://127.0.0.1:1/list=sz000001: connection refused\n");
}

}  // namespace
}  // namespace tenlevel
