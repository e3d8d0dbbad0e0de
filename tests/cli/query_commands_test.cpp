// The big-order and order-queue commands against a service answering fixed replies of each
// format: what is sent, and the rows, labels, entries and colours printed.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_run.h"
#include "support/fixture_server.h"
#include "text/gbk.h"

namespace tenlevel {
namespace {

// Test sources are GBK; the terminal speaks UTF-8.
std::string U(const char* gbk) { return GbkToUtf8(gbk); }

const char* const kBigReply = "09:30:01,10.50,500,买盘|09:30:05,10.49|09:31:00,10.51,800,卖盘,x|";
// The bid side: 25 volumes with the colour boundaries among them; the ask side: signs and text.
const char* const kQueueReply =
    "10.50|12|3400|9949|9950|99949|99950|100|200|300|400|500|600|700|800|900|1000|1100|1200|1300|"
    "1400|1500|1600|1700|1800|1900|2000|2100||||10.51|8|2100|-500|-5000|abc";
const std::string kQuerySecret = "S3cretKey0000000A";

struct QueryCommands : ::testing::Test {
  FixtureServer server{[](const FixtureRequest& request) {
    FixtureReply reply;
    reply.body = request.body.starts_with("&da=") ? kBigReply : kQueueReply;
    return reply;
  }};
  Settings settings{server.BaseUrl(), kQuerySecret, "", ""};

  CliResult Run(std::vector<std::string> args, bool terminal = false) {
    return RunCommand(std::move(args), settings, terminal);
  }
};

TEST_F(QueryCommands, JsonBigOrdersListsTheNumberedRows) {
  CliResult r = Run({"--json", "big"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(server.Requests().back().body, "&da=600123&key=" + kQuerySecret);
  EXPECT_EQ(r.out.find(kQuerySecret), std::string::npos);
  EXPECT_NE(r.out.find("\"command\": \"big\""), std::string::npos);
  EXPECT_NE(r.out.find("\"body\": \"&da=600123&key=<hidden>\""), std::string::npos);
  EXPECT_NE(r.out.find("\"" + U("超级列表框_大单") +
                       "\": {\"rows\": [[\"1\", \"09:30:01\", \"10.50\", "
                       "\"500\", \"" +
                       U("买盘") + "\"], [\"2\", \"09:31:00\", \"10.51\", \"800\", \"" + U("卖盘") +
                       "\"]], \"rowColors\": []}"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"" + U("编辑框1") + "\": {\"text\": \"09:30:01,10.50,500,"),
            std::string::npos);

  CliResult other = Run({"--json", "big", "000001&x=1"});
  EXPECT_EQ(server.Requests().back().body, "&da=000001%26x%3D1&key=" + kQuerySecret);
  EXPECT_NE(other.out.find("\"body\": \"&da=000001%26x%3D1&key=<hidden>\""), std::string::npos);
}

TEST_F(QueryCommands, JsonOrderQueueShowsLabelsEntriesAndColours) {
  CliResult r = Run({"--json", "queue"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(server.Requests().back().body, "&wt=600123&key=" + kQuerySecret);
  EXPECT_EQ(r.out.find(kQuerySecret), std::string::npos);
  EXPECT_NE(r.out.find("\"body\": \"&wt=600123&key=<hidden>\""), std::string::npos);
  EXPECT_NE(r.out.find("\"" + U("标签_买一") + "\": {\"text\": \"" +
                       U("   价格：10.50       12       3400") + "\"}"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"" + U("标签_卖一") + "\": {\"text\": \"" +
                       U("   价格：10.51       8       2100") + "\"}"),
            std::string::npos);
  // Each entry is one run with its four spaces, in the box's own font; line breaks are runs too.
  const std::string font = ", \"size\": 9, \"font\": \"" + U("宋体") + "\"";
  struct Expected {
    const char* text;
    const char* colour;
  };
  const Expected entries[] = {{"99.49    ", "#000000"},  {"99.5    ", "#9000FF"},
                              {"999.49    ", "#9000FF"}, {"999.5    ", "#FF0000"},
                              {"-5    ", "#000000"},     {"-50    ", "#9000FF"},
                              {"0    ", "#000000"}};
  for (const auto& e : entries) {
    EXPECT_NE(r.out.find(std::string("{\"text\": \"") + e.text + "\", \"color\": \"" + e.colour +
                         "\"" + font),
              std::string::npos)
        << e.text;
  }
  EXPECT_EQ(Count(r.out, "{\"text\": \"\\r\\n\""), 2u);  // 25 entries make three lines
  EXPECT_EQ(Count(r.out, "\"italic\""), 25u + 2u + 3u);
  EXPECT_NE(r.out.find("\"" + U("超级编辑框_买一五十") +
                       "\": {\"text\": \"99.49    99.5    999.49    "
                       "999.5    1    2    3    4    5    6    \\r\\n7    "),
            std::string::npos);
  // Ask side above bid side, as in the window.
  EXPECT_LT(r.out.find(U("超级编辑框_卖一五十")), r.out.find(U("超级编辑框_买一五十")));
}

TEST_F(QueryCommands, HumanOutput) {
  CliResult big = Run({"big"});
  ASSERT_EQ(big.code, 0) << big.err;
  EXPECT_NE(big.out.find(U("序号  时间      价格   量(手)  买卖性质")), std::string::npos)
      << big.out;
  EXPECT_NE(big.out.find("2     09:31:00  10.51  800     " + U("卖盘")), std::string::npos)
      << big.out;
  EXPECT_EQ(big.out.find("10.49"), std::string::npos);  // the short record is skipped

  CliResult queue = Run({"queue"});
  ASSERT_EQ(queue.code, 0) << queue.err;
  EXPECT_EQ(queue.out.find('\x1b'), std::string::npos);
  EXPECT_NE(queue.out.find(U("卖\n   价格：10.51       8       2100\n-5    -50    0    \n")),
            std::string::npos)
      << queue.out;
  EXPECT_NE(queue.out.find("7    8    9    10    11    12    13    14    15    16    \n17    "),
            std::string::npos);
  CliResult coloured = Run({"queue"}, true);
  EXPECT_NE(coloured.out.find("\x1b[38;2;144;0;255m99.5    "), std::string::npos);
  EXPECT_NE(coloured.out.find("\x1b[38;2;255;0;0m999.5    "), std::string::npos);
}

TEST(QueryCommandsOffline, FailedRequestsExitWithOneAndHideTheKey) {
  Settings unreachable{"http://127.0.0.1:1/", kQuerySecret, "", ""};
  for (const char* command : {"big", "queue"}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"--json", command}, unreachable, CliOptions{}, out, err), 1);
    EXPECT_NE(err.str().find(std::string(command) + ": http://127.0.0.1:1/: connection refused"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(out.str().find(kQuerySecret), std::string::npos);
    EXPECT_EQ(err.str().find(kQuerySecret), std::string::npos);
    std::ostringstream out2, err2;
    EXPECT_EQ(RunCli({command, "1", "2"}, unreachable, CliOptions{}, out2, err2), 2);
  }
}

}  // namespace
}  // namespace tenlevel
