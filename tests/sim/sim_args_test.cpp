// Command line and access-log lines of tenlevel-sim.

#include "sim/sim_args.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "sim/access_log.h"
#include "sim/universe.h"

namespace tenlevel {
namespace {

// Prepends the program name so each case lists only its options; argc counts that name too, and no
// terminating null pointer is appended after the last argument.
SimArgsResult Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tenlevel-sim");
  return ParseSimArgs(static_cast<int>(args.size()), args.data());
}

TEST(SimArgsTest, Defaults) {
  const SimArgsResult result = Parse({});
  EXPECT_FALSE(result.exit.has_value());
  EXPECT_EQ(result.args.host, "127.0.0.1");
  EXPECT_EQ(result.args.port, 8080);
  EXPECT_FALSE(result.args.seed.has_value());
  EXPECT_FALSE(result.args.frozen || result.args.quiet);
  EXPECT_EQ(result.args.configFile, "");
  EXPECT_EQ(result.args.latencyMs, 0);
  EXPECT_EQ(result.args.latencyJitterMs, 0);
  EXPECT_FALSE(result.args.quoteLimit.has_value());
}

// Mixes both spellings, "--opt value" and "--opt=value". The seed is the largest unsigned 64-bit
// value, so this passes only if the seed keeps the full unsigned range. Port 0 is accepted too.
TEST(SimArgsTest, Options) {
  const SimArgsResult result = Parse({"--host", "::1", "--port=0", "--seed", "18446744073709551615",
                                      "--frozen", "--quiet", "--config", "/tmp/sim.conf"});
  EXPECT_FALSE(result.exit.has_value()) << result.output;
  EXPECT_EQ(result.args.host, "::1");
  EXPECT_EQ(result.args.port, 0);
  EXPECT_EQ(result.args.seed, 18446744073709551615ull);
  EXPECT_TRUE(result.args.frozen && result.args.quiet);
  EXPECT_EQ(result.args.configFile, "/tmp/sim.conf");
  // The leading zero is ignored, so "010" gives 10 rather than the octal 8.
  EXPECT_EQ(Parse({"--port", "010"}).args.port, 10);  // decimal, never octal
}

// MS alone leaves the jitter at 0, while "MS:JITTER" sets both. 60000 is accepted on either side
// of the colon. A quote limit of 0 is a set value, distinct from the unset nullopt.
TEST(SimArgsTest, LatencyAndQuoteLimit) {
  const struct {
    std::vector<const char*> args;
    int latencyMs, jitterMs;
    std::optional<uint32_t> quoteLimit;
  } cases[] = {
      {{"--latency", "200"}, 200, 0, std::nullopt},
      {{"--latency=200:50"}, 200, 50, std::nullopt},
      {{"--latency", "0:60000"}, 0, 60000, std::nullopt},
      {{"--latency", "060000"}, 60000, 0, std::nullopt},  // decimal, never octal
      {{"--quote-limit", "5"}, 0, 0, 5},
      {{"--quote-limit=0", "--latency", "1:1"}, 1, 1, 0},
  };
  // Each expectation names the case's first argument, so a failing row can be found in the table.
  for (const auto& c : cases) {
    const SimArgsResult result = Parse(c.args);
    EXPECT_FALSE(result.exit.has_value()) << result.output;
    EXPECT_EQ(result.args.latencyMs, c.latencyMs) << c.args[0];
    EXPECT_EQ(result.args.latencyJitterMs, c.jitterMs) << c.args[0];
    EXPECT_EQ(result.args.quoteLimit, c.quoteLimit) << c.args[0];
  }
}

// Both spellings of help exit with status 0. The text must begin with the service's description
// and contain every listed fragment, including the key's environment name, the connection bound
// and the body limit with its status.
TEST(SimArgsTest, HelpAndVersionEndTheProgram) {
  for (const char* flag : {"--help", "-h"}) {
    const SimArgsResult help = Parse({flag});
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(help.output.starts_with("Simulated market data service")) << help.output;
    for (const char* part : {"--port N", "--seed N", "--config FILE", "TENLEVEL_ACCESS_KEY",
                             "tenlevel.conf", "Exit status:", "--latency MS[:JITTER]",
                             "--quote-limit N", "at most 1024 connections", "64 KiB (413)"}) {
      EXPECT_NE(help.output.find(part), std::string::npos) << part;
    }
  }
  const SimArgsResult version = Parse({"--version"});
  EXPECT_EQ(version.exit, 0);
  EXPECT_TRUE(version.output.starts_with("tenlevel-sim ")) << version.output;
}

// Every bad argument exits with status 2. The first output line is "tenlevel-sim: " followed by
// the error, and a hint to run --help follows. The value "s3cret" appears nowhere in the output,
// whether it is passed to an unknown option or given as a stray argument.
TEST(SimArgsTest, BadArgumentsAreErrorsThatEchoNoValue) {
  const struct {
    std::vector<const char*> args;
    const char* error;  // the first line
  } cases[] = {
      {{"--port"}, "missing value after --port"},
      {{"--port", "65536"}, "--port: wants a whole number from 0 to 65535"},
      {{"--port", "-1"}, "--port: wants a whole number from 0 to 65535"},
      {{"--port", "80x"}, "--port: wants a whole number from 0 to 65535"},
      {{"--port="}, "missing value after --port"},
      {{"--seed", "-3"}, "--seed: wants a whole number from 0 to 18446744073709551615"},
      {{"--seed", "1.5"}, "--seed: wants a whole number from 0 to 18446744073709551615"},
      {{"--host="}, "missing value after --host"},
      {{"--frozen=yes"}, "--frozen takes no value"},
      {{"--key=s3cret"}, "unknown option --key"},
      {{"--key", "s3cret"}, "unknown option --key"},
      {{"s3cret"}, "unexpected argument"},
      {{"--config"}, "missing value after --config"},
      {{"--latency"}, "missing value after --latency"},
      {{"--latency", "60001"}, "--latency: wants MS or MS:JITTER, each from 0 to 60000"},
      {{"--latency", "-1"}, "--latency: wants MS or MS:JITTER, each from 0 to 60000"},
      {{"--latency", "10:"}, "--latency: wants MS or MS:JITTER, each from 0 to 60000"},
      {{"--latency", ":10"}, "--latency: wants MS or MS:JITTER, each from 0 to 60000"},
      {{"--latency", "1:2:3"}, "--latency: wants MS or MS:JITTER, each from 0 to 60000"},
      {{"--latency", "10:70000"}, "--latency: wants MS or MS:JITTER, each from 0 to 60000"},
      {{"--latency", "1.5"}, "--latency: wants MS or MS:JITTER, each from 0 to 60000"},
      {{"--latency", "99999999999999999999"},
       "--latency: wants MS or MS:JITTER, each from 0 to 60000"},
      {{"--quote-limit", "-1"}, "--quote-limit: wants a whole number from 0 to 1000000"},
      {{"--quote-limit", "1000001"}, "--quote-limit: wants a whole number from 0 to 1000000"},
      {{"--quote-limit", "x"}, "--quote-limit: wants a whole number from 0 to 1000000"},
  };
  // find('\n') yields npos when there is one line only, and substr then takes the whole output.
  for (const auto& c : cases) {
    const SimArgsResult result = Parse(c.args);
    EXPECT_EQ(result.exit, 2) << c.args[0];
    EXPECT_EQ(result.output.substr(0, result.output.find('\n')),
              std::string("tenlevel-sim: ") + c.error);
    EXPECT_NE(result.output.find("Run 'tenlevel-sim --help'"), std::string::npos);
    EXPECT_EQ(result.output.find("s3cret"), std::string::npos) << result.output;
  }
}

// --at becomes milliseconds since midnight: 10:15:30 is (36000 + 900 + 30) * 1000 = 36930000.
// Leaving --at out leaves replayAtMs empty, and a speed of 0 is accepted.
TEST(SimArgsTest, ReplayOptions) {
  const SimArgsResult result =
      Parse({"--replay", "day.sqlite", "--day=2024-01-02", "--at", "10:15:30", "--speed", "2.5"});
  EXPECT_FALSE(result.exit.has_value()) << result.output;
  EXPECT_EQ(result.args.replayPath, "day.sqlite");
  EXPECT_EQ(result.args.replayDay, "2024-01-02");
  EXPECT_EQ(result.args.replayAtMs, (10 * 3600 + 15 * 60 + 30) * 1000);
  EXPECT_EQ(result.args.replaySpeed, 2.5);
  EXPECT_FALSE(Parse({"--replay", "day.sqlite"}).args.replayAtMs.has_value());
  EXPECT_FALSE(Parse({"--replay", "day.sqlite", "--speed", "0"}).exit.has_value());

  // Each of these exits with 2. --replay needs a value, and --at needs --replay. The time must be
  // exactly HH:MM:SS with an hour below 24, and the day a real calendar date. A speed of -1, inf
  // or 10001 is refused, and replay cannot be combined with --frozen or --seed.
  const std::vector<std::vector<const char*>> bad = {
      {"--replay"},
      {"--replay="},
      {"--at", "10:00:00"},  // without --replay
      {"--replay", "d", "--at", "24:00:00"},
      {"--replay", "d", "--at", "10:00"},
      {"--replay", "d", "--at", "10:00:00.500"},
      {"--replay", "d", "--day", "2024-13-01"},
      {"--replay", "d", "--day", "2024-02-31"},
      {"--replay", "d", "--day", "yesterday"},
      {"--replay", "d", "--speed", "-1"},
      {"--replay", "d", "--speed", "inf"},
      {"--replay", "d", "--speed", "10001"},
      {"--replay", "d", "--frozen"},
      {"--replay", "d", "--seed", "1"},
  };
  for (const auto& args : bad) {
    // The last argument names the failing case.
    EXPECT_EQ(Parse(args).exit, 2) << args.back();
  }
}

// The clock's start is a time of the trading day, read as trading time (ms since 09:30, no lunch).
TEST(SimArgsTest, StartIsATimeOfTheTradingDay) {
  // Worked values: 09:00 is 30 minutes before 09:30, giving -1800000. 13:00 follows the 120
  // minutes from 09:30 to 11:30, so it maps to 120 minutes, and 14:59 maps to 120 + 119 = 239.
  // Times before 09:00, from 11:30 to 12:59 and from 15:00 on are refused. Only two-digit HH:MM is
  // accepted.
  const struct {
    const char* text;
    std::optional<int32_t> startMs;
  } cases[] = {
      {"09:00", -30 * 60 * 1000}, {"09:25", -5 * 60 * 1000},  {"10:00", 30 * 60 * 1000},
      {"11:29", 119 * 60 * 1000}, {"13:00", 120 * 60 * 1000}, {"14:59", 239 * 60 * 1000},
      {"08:59", std::nullopt},    {"11:30", std::nullopt},    {"12:00", std::nullopt},
      {"15:00", std::nullopt},    {"9:30", std::nullopt},     {"09:60", std::nullopt},
      {"09:30:00", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const SimArgsResult result = Parse({"--start", c.text});
    EXPECT_EQ(result.args.startMs, c.startMs) << c.text;
    // exit is empty exactly when a start was parsed, and 2 otherwise.
    EXPECT_EQ(result.exit, c.startMs ? std::nullopt : std::optional<int>(2)) << c.text;
  }
  // --start may be combined with --frozen but not with --replay.
  EXPECT_EQ(Parse({"--start", "09:10", "--frozen"}).exit, std::nullopt);
  EXPECT_EQ(Parse({"--replay", "d", "--start", "09:10"}).exit, 2);
}

// Each of the three code constants from universe.h must appear in the help text.
TEST(SimArgsTest, HelpNamesTheCodesWithAStateOfTheirOwn) {
  const SimArgsResult help = Parse({"--help"});
  ASSERT_EQ(help.exit, 0);
  for (std::string_view code : {kSuspendedCode, kDelistedCode, kLimitUpCode}) {
    EXPECT_NE(help.output.find(code), std::string::npos) << code;
  }
}

// An empty method field or code becomes "-", and a negative duration becomes "-" with no "us". The
// newline, the space, the '|' and each of the two high bytes each turn into one '?'. A
// 100-character code is cut to 48 characters followed by "...".
TEST(AccessLogTest, LinesCannotBeForged) {
  EXPECT_EQ(FormatAccessLine("POST", "two", "600123", 200, 41), "POST two 600123 200 41us");
  EXPECT_EQ(FormatAccessLine("GET", "", "", 404, -1), "GET - - 404 -");
  EXPECT_EQ(FormatAccessLine("POST", "two", "60\n0 1|\xd6\xd0", 404, 7),
            "POST two 60?0?1??? 404 7us");
  const std::string longCode(100, '1');
  EXPECT_EQ(FormatAccessLine("POST", "zb", longCode, 404, 1),
            "POST zb " + std::string(48, '1') + "... 404 1us");
}

}  // namespace
}  // namespace tenlevel
