/*
 * Runs the CLI's quotes command in-process against a local fixture server that builds each answer
 * from the symbols in the request target. The tests check two things: what the server received
 * (targets, request and connection counts) and what RunCli wrote. They cover the JSON fields,
 * which exchange prefix each code gets, batching, the aligned table with and without colour,
 * failed or refused requests, and usage errors. Each test gets a fresh fixture, and every file
 * made through File is deleted when the fixture is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/fixture_server.h"
#include "text/text.h"

namespace tenlevel {
namespace {

// Field values 1-33 of the line of a symbol (GBK): price 10.55 over 10.48, 9.90 for a symbol
// ending in 2, 0.00 with no bid, ask or volume (suspended) for one ending in 3.
std::string LineOf(const std::string& symbol) {
  // The ending digit picks the case. A symbol ending in 2 is checked first and always gets 9.90,
  // so only symbols ending in 3 reach the suspended price of 0.00.
  const bool suspended = symbol.ends_with('3');
  const std::string price = symbol.ends_with('2') ? "9.90" : suspended ? "0.00" : "10.55";
  // Fields in order: name, open, previous close, price, high, low, bid, ask, volume, amount, five
  // volume/price pairs on each side, date, time and a trailing 00. That makes 33 values, and the
  // JSON test expects the trailing 00 to land in extraFields.
  return "var hq_str_" + symbol + "=\"浦发," + "10.50,10.48," + price + ",10.60,10.40," +
         (suspended ? "0.00,0.00,0," : "10.54,10.55,1234550,") +
         "123456789.00,"
         "100,10.54,200,10.53,300,10.52,400,10.51,500,10.50,"
         "600,10.55,700,10.56,800,10.57,900,10.58,1000,10.59,2024-01-02,15:00:00,00\";\n";
}

// Used to recover the symbol list the CLI sent, e.g. "/list=sh600001,sz000404,sh600003" gives
// three symbols.
std::vector<std::string> SymbolsOf(const std::string& target) {
  return Split(TextAfterLast(target, "/list="), ",");
}

// Answers each symbol with its line; sz000404 as unknown, and a request holding sz000500 with
// HTTP 503.
struct QuotesCommand : ::testing::Test {
  // Runs after every test, passed or failed, so temporary code files never outlive it.
  ~QuotesCommand() override {
    for (const std::string& file : files) std::remove(file.c_str());
  }

  // One sz000500 anywhere in a request makes the whole reply HTTP 503 while the body is still
  // built. sz000404 gets an empty quote string, which the CLI reports as noData.
  FixtureServer server{[](const FixtureRequest& request) {
    FixtureReply reply;
    for (const std::string& symbol : SymbolsOf(request.target)) {
      if (symbol == "sz000500") reply.status = 503;
      reply.body += symbol == "sz000404" ? "var hq_str_sz000404=\"\";\n" : LineOf(symbol);
    }
    return reply;
  }};
  // Quote requests go to the fixture's port; the refused-connection test later rewrites quoteHost
  // to port 1.
  Settings settings{"http://127.0.0.1:1/", "S3cretKey0000000A",
                    "127.0.0.1:" + std::to_string(server.Port()), ""};
  std::vector<std::string> files;

  // Output is captured in string streams rather than a real terminal, so colour depends only on
  // the tty flag given here.
  int Run(std::vector<std::string> args, std::string& out, std::string& err, bool tty = false) {
    std::ostringstream outStream, errStream;
    int code = RunCli(args, settings, CliOptions{tty, false}, outStream, errStream);
    out = outStream.str();
    err = errStream.str();
    return code;
  }

  // Binary mode keeps "\r\n" as written, so line-ending handling is tested exactly. The path is
  // recorded before writing, so the destructor removes it even if a later assertion fails.
  std::string File(const std::string& name, const std::string& text) {
    files.push_back(::testing::TempDir() + name);
    std::ofstream(files.back(), std::ios::binary) << text;
    return files.back();
  }
};

TEST_F(QuotesCommand, JsonHasEveryValueUnderAReadableKey) {
  ASSERT_TRUE(server.Ok());
  std::string out, err;
  // 000404 becomes sz000404 and the other two become sh symbols, all in one request in the order
  // given.
  ASSERT_EQ(Run({"--json", "quotes", "600001", "000404", "600003"}, out, err), 0) << err;
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].target, "/list=sh600001,sz000404,sh600003");
  // Numbers as received, in their shortest form.
  const std::string first =
      "{\"code\": \"600001\", \"symbol\": \"sh600001\", \"state\": \"ok\", \"name\": "
      "\"\xE6\xB5\xA6\xE5\x8F\x91\", \"open\": 10.5, \"previousClose\": 10.48, \"price\": 10.55, "
      "\"high\": 10.6, \"low\": 10.4, \"bid\": 10.54, \"ask\": 10.55, \"volume\": 1234550, "
      "\"amount\": 123456789.0, \"buy1Volume\": 100, \"buy1Price\": 10.54, \"buy2Volume\": 200, "
      "\"buy2Price\": 10.53, \"buy3Volume\": 300, \"buy3Price\": 10.52, \"buy4Volume\": 400, "
      "\"buy4Price\": 10.51, \"buy5Volume\": 500, \"buy5Price\": 10.5, \"sell1Volume\": 600, "
      "\"sell1Price\": 10.55, \"sell2Volume\": 700, \"sell2Price\": 10.56, \"sell3Volume\": 800, "
      "\"sell3Price\": 10.57, \"sell4Volume\": 900, \"sell4Price\": 10.58, \"sell5Volume\": 1000, "
      "\"sell5Price\": 10.59, \"date\": \"2024-01-02\", \"time\": \"15:00:00\", "
      "\"extraFields\": [\"00\"], \"volumeLots\": 12346, \"change\": 0.07, \"changePercent\": "
      "0.67}";
  // Worked values for the first quote: volumeLots is 1234550 / 100 = 12345.5, shown as 12346.
  // change is 10.55 - 10.48 = 0.07, and changePercent is 0.07 / 10.48 ≈ 0.668%, shown as 0.67.
  EXPECT_NE(out.find("\"quotes\": [" + first + ", {\"code\": \"000404\""), std::string::npos)
      << out;
  EXPECT_NE(out.find("\"state\": \"noData\", \"name\": null, \"open\": null"), std::string::npos);
  EXPECT_NE(out.find("\"state\": \"suspended\", \"name\": \"\xE6\xB5\xA6\xE5\x8F\x91\", "
                     "\"open\": 10.5, \"previousClose\": 10.48, \"price\": 0.0"),
            std::string::npos);
  // The suspended quote comes last, so its record closes the array: no lots, and null change
  // because nothing traded.
  EXPECT_NE(out.find("\"volumeLots\": 0, \"change\": null, \"changePercent\": null}]"),
            std::string::npos);
  // Each request is reported with its full URL, how many symbols it carried, and its HTTP status.
  EXPECT_NE(out.find("\"requests\": [{\"url\": \"http://" + settings.quoteHost +
                     "/list=sh600001,sz000404,sh600003\", \"symbols\": 3, \"status\": 200, "
                     "\"error\": null}]"),
            std::string::npos);
  EXPECT_NE(out.find("\"ok\": true"), std::string::npos);
}

// Each code goes to the exchange that lists it; a symbol with its prefix is asked for as it is.
TEST_F(QuotesCommand, EveryCodeAsksItsExchange) {
  ASSERT_TRUE(server.Ok());
  const struct {
    std::vector<std::string> codes;
    std::string target;
  } cases[] = {
      {{"510300", "900901", "920371", "159915", "sh000001"},
       "/list=sh510300,sh900901,bj920371,sz159915,sh000001"},
      {{"836826", "430047", "872931", "889999", "689009", "603000", "605001"},
       "/list=bj836826,bj430047,bj872931,bj889999,sh689009,sh603000,sh605001"},
      // 000001 alone is the Shenzhen stock; the Shanghai index needs its prefix.
      {{"000001", "sh000001", "sz000001", "sz399001", "bj920371"},
       "/list=sz000001,sh000001,sz399001,bj920371"},
      // Shenzhen's ranges, and a code no board lists, keep the rule.
      {{"300750", "200002", "160922", "184801", "999999", "700001"},
       "/list=sz300750,sz200002,sz160922,sz184801,sz999999,sz700001"},
  };
  // Each case is a separate run, and only the newest request's target is compared. In the third
  // case 000001 and sz000001 resolve to the same symbol, which is asked for once.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--json", "quotes"};
    args.insert(args.end(), c.codes.begin(), c.codes.end());
    std::string out, err;
    EXPECT_EQ(Run(args, out, err), 0) << err;
    ASSERT_GT(server.RequestCount(), 0u);
    EXPECT_EQ(server.Requests().back().target, c.target);
  }
  std::string out, err;
  // Both spellings appear in the output with the code as typed but the resolved symbol.
  ASSERT_EQ(Run({"--json", "quotes", "sh000001", "000001"}, out, err), 0) << err;
  EXPECT_NE(out.find("{\"code\": \"sh000001\", \"symbol\": \"sh000001\""), std::string::npos);
  EXPECT_NE(out.find("{\"code\": \"000001\", \"symbol\": \"sz000001\""), std::string::npos);
}

TEST_F(QuotesCommand, OneRequestPerHundredCodes) {
  ASSERT_TRUE(server.Ok());
  std::string codes;
  // Codes 600100 to 600349, with alternating LF and CRLF line endings to check that both are
  // accepted.
  for (int i = 0; i < 250; ++i) codes += std::to_string(600100 + i) + (i % 2 ? "\r\n" : "\n");
  const std::string file = File("quotes_250.txt", "\n  " + codes + "\n");  // blank lines skipped
  std::string out, err;
  ASSERT_EQ(Run({"--json", "quotes", "--codes", file}, out, err), 0) << err;
  // 250 codes split into batches of 100, 100 and 50, giving three requests.
  EXPECT_EQ(server.RequestCount(), 3u);
  // All three requests share one kept-alive connection.
  EXPECT_EQ(server.ConnectionCount(), 1);
  EXPECT_EQ(Count(out, "{\"code\": "), 250u);
  EXPECT_EQ(Count(out, "\"state\": \"failed\""), 0u);
  EXPECT_EQ(Count(out, "\"symbols\": 100"), 2u);
  EXPECT_EQ(Count(out, "\"symbols\": 50"), 1u);

  // Without codes: the built-in list, in one request.
  ASSERT_EQ(Run({"quotes"}, out, err), 0) << err;
  // The count is cumulative over the fixture, so this fourth request is the one made for the
  // built-in list.
  ASSERT_EQ(server.RequestCount(), 4u);
  EXPECT_EQ(SymbolsOf(server.Requests()[3].target).size(), 62u);
  // Human output ends every line with a newline: one title line plus 62 rows.
  EXPECT_EQ(Count(out, "\n"), 63u);  // the titles and 62 rows
}

TEST_F(QuotesCommand, HumanTableIsAlignedAndColouredOnATerminal) {
  ASSERT_TRUE(server.Ok());
  std::string out, err;
  ASSERT_EQ(Run({"quotes", "600001", "600002", "600003", "000404"}, out, err), 0) << err;
  const std::vector<std::string> lines = Split(out, "\n");
  ASSERT_EQ(lines.size(), 5u) << out;
  // Every column as wide as its widest cell or title, two spaces apart.
  EXPECT_TRUE(lines[0].starts_with(
      "\xE4\xBB\xA3\xE7\xA0\x81    \xE5\x90\x8D\xE7\xA7\xB0    \xE7\x8E\xB0\xE4\xBB\xB7   "
      "\xE6\xB6\xA8\xE8\xB7\x8C   \xE6\xB6\xA8\xE8\xB7\x8C\xE5\xB9\x85  "))  // 涨跌幅
      << lines[0];
  EXPECT_TRUE(
      lines[1].starts_with("600001  \xE6\xB5\xA6\xE5\x8F\x91    10.55  +0.07  +0.67%  12346"))
      << lines[1];
  // 600002 trades at 9.90: 9.90 - 10.48 = -0.58, and 0.58 / 10.48 ≈ 5.53%. The amount 123456789
  // shows as 1.23 in units of 10^8.
  EXPECT_NE(lines[2].find(" 9.90   -0.58  -5.53%  12346       1.23\xE4\xBA\xBF  10.54  10.55  "
                          "15:00:00"),  // 亿
            std::string::npos)
      << lines[2];
  // A suspended symbol shows 停牌 in both the change and change-percent columns instead of numbers.
  EXPECT_NE(lines[3].find(" 0.00   \xE5\x81\x9C\xE7\x89\x8C   \xE5\x81\x9C\xE7\x89\x8C    "),
            std::string::npos)  // 停牌 twice
      << lines[3];
  EXPECT_EQ(lines[4].substr(0, 17), "000404  \xE6\x97\xA0\xE6\x95\xB0\xE6\x8D\xAE");  // 无数据
  // With tty false, no ANSI escape sequence is written at all.
  EXPECT_EQ(out.find("\x1b["), std::string::npos);

  // Only the tty flag changes, so any difference in output is the colouring: rising rows red,
  // falling rows green.
  ASSERT_EQ(Run({"quotes", "600001", "600002", "600003"}, out, err, true), 0) << err;
  const std::vector<std::string> coloured = Split(out, "\n");
  ASSERT_EQ(coloured.size(), 4u);
  EXPECT_TRUE(coloured[1].starts_with("\x1b[38;2;230;40;40m600001")) << coloured[1];  // up: red
  EXPECT_TRUE(coloured[2].starts_with("\x1b[38;2;0;170;0m600002")) << coloured[2];    // down: green
  EXPECT_TRUE(coloured[3].starts_with("600003")) << coloured[3];  // suspended: plain
}

TEST_F(QuotesCommand, EachFailedRequestGetsItsLine) {
  ASSERT_TRUE(server.Ok());
  std::vector<std::string> args = {"--json", "quotes"};
  // 201 codes (600000 to 600200) split into requests of 100, 100 and 1.
  for (int i = 0; i < 201; ++i) args.push_back(std::to_string(600000 + i));
  // Index 2 + 150 is the 151st code, which falls in the second batch of 100. That makes the whole
  // second request fail and leaves the other two intact.
  args[2 + 150] = "000500";  // in the second request
  std::string out, err;
  // One failed request out of three is enough to make the exit status 1.
  EXPECT_EQ(Run(args, out, err), 1);
  EXPECT_TRUE(
      err.starts_with("tenlevel-cli: quotes: http://" + settings.quoteHost + "/list=sh600100,"))
      << err;
  // The error line quotes the failed request's full URL, spanning sh600100 to sh600199, with the
  // HTTP status.
  EXPECT_TRUE(err.ends_with(",sh600199: HTTP 503\n")) << err;
  // Exactly one stderr line, one per failed request.
  EXPECT_EQ(Count(err, "\n"), 1u);
  EXPECT_NE(out.find("\"ok\": false, \"status\": 503, \"error\": \"1 of 3 requests failed\""),
            std::string::npos)
      << out.substr(0, 300);
  // Every code of the failed request is marked failed, not only sz000500.
  EXPECT_EQ(Count(out, "\"state\": \"failed\""), 100u);
  EXPECT_EQ(Count(out, "{\"code\": "), 201u);

  settings.quoteHost = "127.0.0.1:1";
  // Nothing listens on port 1, so the connection is refused. The table still prints a row per
  // code, marked as a failed request.
  EXPECT_EQ(Run({"quotes", "600123", "000001"}, out, err), 1);
  EXPECT_EQ(err,
            "tenlevel-cli: quotes: http://127.0.0.1:1/list=sh600123,sz000001: connection "
            "refused\n");
  EXPECT_NE(out.find("600123  \xE8\xAF\xB7\xE6\xB1\x82\xE5\xA4\xB1\xE8\xB4\xA5"),  // 请求失败
            std::string::npos)
      << out;
}

TEST_F(QuotesCommand, UnusableArgumentsAreUsageErrors) {
  ASSERT_TRUE(server.Ok());
  std::string many;
  // 10001 lines, one more than the 10000-code limit.
  for (int i = 0; i < 10001; ++i) many += "600123\n";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"quotes", "60012"}, "not a six-digit code or market symbol: 60012"},
      {{"quotes", "600123", "sz600123"}, "not a six-digit code or market symbol: sz600123"},
      {{"quotes", "SH000001"}, "not a six-digit code or market symbol: SH000001"},
      {{"quotes", "600123,000001"}, "not a six-digit code or market symbol: 600123,000001"},
      {{"quotes", "--codes"}, "missing value after --codes"},
      {{"quotes", "--bogus"}, "unknown argument --bogus"},
      {{"quotes", "--codes", "/nonexistent/codes"}, "cannot read /nonexistent/codes"},
      {{"quotes", "--codes", File("quotes_blank.txt", "\n \r\n")}, "no codes"},
      {{"quotes", "--codes", File("quotes_bad.txt", "600123\n6001x3\n")},
       ::testing::TempDir() + "quotes_bad.txt:2: not a six-digit code or market symbol: 6001x3"},
      {{"quotes", "--codes", File("quotes_many.txt", many)}, "at most 10000 codes"},
      {{"quotes", "--codes", File("quotes_big.txt", std::string((1 << 20) + 1, '\n'))},
       ::testing::TempDir() + "quotes_big.txt is larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    // Usage errors exit with status 2, and only the first stderr line is compared.
    EXPECT_EQ(Run(c.args, out, err), 2) << c.error;
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), "tenlevel-cli: quotes: " + c.error + "\n");
  }
  // None of the invalid invocations sends a request to the server.
  EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace tenlevel
