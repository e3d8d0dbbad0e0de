#include "cli/cli.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli_run.h"
#include "cli/snapshot.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// Test sources are GBK; the terminal speaks UTF-8.
const char* const kReplyGbk =
    "600123,名称,10.00,x,x,x,10.50,11.00,9.00|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10[10.49/100]"
    "a1,a2,a3,a4,a5,a6,a7,a8,a9,a10";
const std::string kSecret = "S3cretKey0000000A";

struct CliFixture : ::testing::Test {
  FixtureServer server{[](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = kReplyGbk;
    return reply;
  }};
  Settings settings{server.BaseUrl(), kSecret, "", ""};
};

TEST_F(CliFixture, JsonSnapshotOfTheTenLevelBook) {
  CliResult r = RunCommand({"--json", "ten", "600123"}, settings);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find(kSecret), std::string::npos);
  EXPECT_NE(r.out.find("\"command\": \"ten\""), std::string::npos);
  EXPECT_NE(r.out.find("\"body\": \"&two=600123&key=<hidden>\""), std::string::npos);
  EXPECT_NE(r.out.find("\"ok\": true"), std::string::npos);
  // Names and texts arrive as UTF-8; colours in RGB order; runs never merged.
  EXPECT_NE(r.out.find("\"\xE7\xBC\x96\xE8\xBE\x91\xE6\xA1\x86"
                       "1\": {\"text\": \"600123,"),
            std::string::npos);  // "编辑框1"
  EXPECT_NE(r.out.find("{\"text\": \"\xE5\x90\x8D\xE7\xA7\xB0\", \"color\": \"#FF00FF\""),
            std::string::npos);  // "名称" in magenta
  EXPECT_NE(r.out.find("{\"text\": \"10.49/100\", \"color\": \"#00FF00\", \"size\": 9, \"font\": "
                       "\"\xE5\xAE\x8B\xE4\xBD\x93\", \"bold\": true"),
            std::string::npos);
  size_t runs = 0;
  for (size_t at = r.out.find("\"italic\""); at != std::string::npos;
       at = r.out.find("\"italic\"", at + 1)) {
    ++runs;
  }
  EXPECT_EQ(runs, 53u);
  EXPECT_NE(r.out.find("\\r\\n"), std::string::npos);
  EXPECT_EQ(server.Requests().back().body, "&two=600123&key=" + kSecret);
}

TEST_F(CliFixture, HumanOutputIsPlainUnlessATerminal) {
  CliResult plain = RunCommand({"ten"}, settings);
  ASSERT_EQ(plain.code, 0);
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
  EXPECT_NE(plain.out.find("\xE8\x82\xA1\xE7\xA5\xA8\xE5\x90\x8D\xE7\xA7\xB0"), std::string::npos);
  CliResult coloured = RunCommand({"ten"}, settings, true);
  EXPECT_NE(coloured.out.find("\x1b[38;2;255;0;255m"), std::string::npos);
  CliResult noColor = RunCommand({"--no-color", "ten"}, settings, true);
  EXPECT_EQ(noColor.out.find('\x1b'), std::string::npos);
}

TEST(Cli, ExitCodes) {
  Settings unreachable{"http://127.0.0.1:1/", kSecret, "", ""};
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* errText;
  };
  const Case cases[] = {
      {{"ten"}, 1, "tenlevel-cli: ten: http://127.0.0.1:1/: connection refused"},
      {{"--json", "ten", "000001"}, 1, "connection refused"},
      {{}, 2, "a command is required"},
      {{"nosuch"}, 2, "unknown command"},
      {{"--bogus", "ten"}, 2, "unknown option"},
      {{"ten", "1", "2"}, 2, "too many arguments"},
  };
  for (const auto& c : cases) {
    CliResult r = RunCommand(c.args, unreachable);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.errText), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(kSecret), std::string::npos);
    EXPECT_EQ(r.out.find(kSecret), std::string::npos);
  }
  EXPECT_EQ(RunCommand({"--help"}, unreachable).code, 0);
}

TEST(Cli, CredentialsInTheServiceUrlAreNeverPrinted) {
  Settings withUser{"http://user:pa55word@127.0.0.1:1/?token=t0k", kSecret, "", ""};
  for (const auto& args :
       {std::vector<std::string>{"ten"}, std::vector<std::string>{"--json", "ten"}}) {
    CliResult r = RunCommand(args, withUser);
    EXPECT_EQ(r.code, 1);
    for (const char* secret : {"pa55word", "user", "t0k"}) {
      EXPECT_EQ(r.out.find(secret), std::string::npos) << r.out;
      EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find("ten: http://127.0.0.1:1/: "), std::string::npos) << r.err;
  }
}

// Every way a query can fail, through the terminal: the exit code, the one stderr line (command,
// URL, status or failure, the service's own words) and the JSON members.
TEST(Cli, FailuresAreNamedAndNeverReportedAsSuccess) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    int code;
    const char* errLine;  // UTF-8
    const char* statusJson;
    const char* errorJson;  // UTF-8
  };
  const Case cases[] = {
      {"403 with a text", 403, "错误：密钥无效", 1,
       ": HTTP 403: "
       "\xE9\x94\x99\xE8\xAF\xAF\xEF\xBC\x9A\xE5\xAF\x86\xE9\x92\xA5\xE6\x97\xA0\xE6\x95\x88\n",
       "403",
       "\"HTTP 403: "
       "\xE9\x94\x99\xE8\xAF\xAF\xEF\xBC\x9A\xE5\xAF\x86\xE9\x92\xA5\xE6\x97\xA0\xE6\x95\x88\""},
      {"404 with a text", 404, "错误：代码无效\r\n", 1,
       ": HTTP 404: "
       "\xE9\x94\x99\xE8\xAF\xAF\xEF\xBC\x9A\xE4\xBB\xA3\xE7\xA0\x81\xE6\x97\xA0\xE6\x95\x88\n",
       "404", "\"HTTP 404: \xE9\x94\x99"},
      {"200 with an error text", 200, "错误：代码无效", 1,
       "/: \xE9\x94\x99\xE8\xAF\xAF\xEF\xBC\x9A\xE4\xBB\xA3\xE7\xA0\x81\xE6\x97\xA0\xE6\x95\x88\n",
       "200", "\"\xE9\x94\x99"},
      {"200 and empty", 200, "", 1, "/: nothing to show\n", "200", "\"nothing to show\""},
      {"500 with a book", 500, kReplyGbk, 1, ": HTTP 500: 600123,", "500", "\"HTTP 500: 600123,"},
      {"200 with a book", 200, kReplyGbk, 0, "", "200", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureServer server([&c](const FixtureRequest&) {
      FixtureReply reply;
      reply.status = c.status;
      reply.body = c.body;
      return reply;
    });
    ASSERT_TRUE(server.Ok());
    Settings settings{server.BaseUrl(), kSecret, "", ""};
    CliResult human = RunCommand({"ten"}, settings);
    EXPECT_EQ(human.code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(human.err, "");
    } else {
      EXPECT_TRUE(human.err.starts_with("tenlevel-cli: ten: " + server.BaseUrl())) << human.err;
      EXPECT_NE(human.err.find(c.errLine), std::string::npos) << human.err;
      EXPECT_EQ(std::count(human.err.begin(), human.err.end(), '\n'), 1) << human.err;
    }
    CliResult json = RunCommand({"--json", "ten"}, settings);
    EXPECT_EQ(json.code, c.code);
    EXPECT_NE(json.out.find(std::string("\"ok\": ") + (c.code == 0 ? "true" : "false")),
              std::string::npos);
    EXPECT_NE(json.out.find(std::string("\"status\": ") + c.statusJson), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find(std::string("\"error\": ") + c.errorJson), std::string::npos)
        << json.out;
  }
  // No reply at all: no status.
  CliResult none = RunCommand({"--json", "ten"}, Settings{"http://127.0.0.1:1/", kSecret, "", ""});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.out.find("\"status\": null, \"error\": \"connection refused\""), std::string::npos)
      << none.out;
}

// Command lines good and bad, through the settings reader the program uses: the exit code, the
// start of stdout, and the first line of stderr.
TEST_F(CliFixture, CommandLines) {
  for (const char* name : {"TENLEVEL_SERVICE_URL", "TENLEVEL_ACCESS_KEY", "TENLEVEL_QUOTE_HOST",
                           "TENLEVEL_CA_FILE", "TENLEVEL_QUOTE_URL", "TENLEVEL_PROXY"}) {
    unsetenv(name);
  }
  const std::string dir = ::testing::TempDir();
  auto file = [&dir](const std::string& name, const std::string& text) {
    std::ofstream(dir + name) << text;
    std::filesystem::permissions(dir + name, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_write);
    return dir + name;
  };
  const std::string good =
      file("cli_good.conf", "service_url = " + server.BaseUrl() + "\naccess_key = " + kSecret);
  const std::string typo = file("cli_typo.conf", "service_url = " + server.BaseUrl() +
                                                     "\nservce_url = http://x/\n");
  const std::string bad = file("cli_bad.conf", "service_url = 127.0.0.1:8080\n");
  const std::string missing = dir + "cli_missing.conf";
  const struct {
    std::vector<std::string> args;
    int exit;
    std::string out;  // the start of stdout
    std::string err;  // the first line of stderr
  } cases[] = {
      {{"--help"}, 0, "The stock-market data service in the terminal", ""},
      {{"--help", "--config", missing}, 0, "The stock-market data service", ""},
      {{"ten", "--help"}, 0, "the ten-level order book\nUsage: tenlevel-cli ten [OPTIONS] [CODE]", ""},
      {{"batch", "--help"}, 0, "the batch test", ""},
      {{"--version"}, 0, "tenlevel-cli " TENLEVEL_TEST_VERSION "\n", ""},
      {{"--config", good, "ten"}, 0, "", ""},
      {{"--config", good, "ten", "600123", "--no-color"}, 0, "", ""},
      {{"--config", typo, "ten"}, 0, "",
       "tenlevel-cli: warning: " + typo + ":2: servce_url: unknown key \xE2\x80\x94 did you mean "
       "service_url?"},
      {{}, 2, "", "tenlevel-cli: a command is required"},
      {{"nosuch"}, 2, "", "tenlevel-cli: unknown command nosuch"},
      {{"--bogus", "ten"}, 2, "", "tenlevel-cli: unknown option --bogus"},
      {{"ten", "1", "2"}, 2, "", "tenlevel-cli: too many arguments for ten"},
      {{"day", "--tsv"}, 2, "", "tenlevel-cli: day: unknown argument --tsv"},
      {{"batch", "--seconds", "0"}, 2, "",
       "tenlevel-cli: batch: --seconds: wants a whole number from 1 to 31622400"},
      {{"batch", "--seconds", "010x"}, 2, "",
       "tenlevel-cli: batch: --seconds: wants a whole number from 1 to 31622400"},
      {{"batch", "--seconds"}, 2, "", "tenlevel-cli: batch: missing value after --seconds"},
      {{"--config"}, 2, "", "tenlevel-cli: missing value after --config"},
      {{"--config", missing, "ten"}, 2, "",
       "tenlevel-cli: error: " + missing + ": cannot read: No such file or directory"},
      {{"--config", bad, "ten"}, 2, "",
       "tenlevel-cli: error: " + bad + ":1: service_url: not an http:// or https:// URL with a host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(c.args, ReadSettings, CliOptions{}, out, err), c.exit) << err.str();
    EXPECT_TRUE(out.str().starts_with(c.out)) << out.str();
    EXPECT_EQ(err.str().substr(0, c.err.empty() ? 0 : err.str().find('\n')), c.err) << err.str();
    EXPECT_EQ(err.str().find(kSecret), std::string::npos);
  }
  EXPECT_EQ(server.RequestCount(), 3u);  // the runs that got through, and no others
}

TEST(Snapshot, DisplayWidthCountsWideCharactersTwice) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("\xE4\xB8\xAD\xE6\x96\x87"), 4u);  // 中文
  EXPECT_EQ(DisplayWidth("\xEF\xBC\x9A"
                         "a"),
            3u);                            // full-width colon
  EXPECT_EQ(DisplayWidth("\xE4\xB8"), 1u);  // truncated sequence
}

}  // namespace
}  // namespace tenlevel
