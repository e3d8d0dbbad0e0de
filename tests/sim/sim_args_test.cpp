// Command line and access-log lines of tenlevel-sim.

#include "sim/sim_args.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/access_log.h"

namespace tenlevel {
namespace {

SimArgsResult Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tenlevel-sim");
  return ParseSimArgs(static_cast<int>(args.size()), args.data());
}

TEST(SimArgsTest, Defaults) {
  const SimArgsResult result = Parse({});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.args.host, "127.0.0.1");
  EXPECT_EQ(result.args.port, 8080);
  EXPECT_FALSE(result.args.seed.has_value());
  EXPECT_FALSE(result.args.frozen || result.args.quiet || result.args.help);
}

TEST(SimArgsTest, Options) {
  const SimArgsResult result =
      Parse({"--host", "::1", "--port=0", "--seed", "18446744073709551615", "--frozen", "--quiet"});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.args.host, "::1");
  EXPECT_EQ(result.args.port, 0);
  EXPECT_EQ(result.args.seed, 18446744073709551615ull);
  EXPECT_TRUE(result.args.frozen && result.args.quiet);
  EXPECT_TRUE(Parse({"--help"}).args.help);
  EXPECT_TRUE(Parse({"-h"}).args.help);
}

TEST(SimArgsTest, BadArgumentsAreErrorsThatEchoNoValue) {
  const std::vector<std::vector<const char*>> cases = {
      {"--port"},       {"--port", "65536"}, {"--port", "-1"},    {"--port", "80x"},
      {"--port="},      {"--seed", "-3"},    {"--seed", "1.5"},   {"--host="},
      {"--frozen=yes"}, {"--key=s3cret"},    {"--key", "s3cret"}, {"s3cret"},
  };
  for (const auto& args : cases) {
    const SimArgsResult result = Parse(args);
    EXPECT_NE(result.error, "") << args[0];
    EXPECT_EQ(result.error.find("s3cret"), std::string::npos) << result.error;
  }
}

TEST(SimArgsTest, ReplayOptions) {
  const SimArgsResult result =
      Parse({"--replay", "day.sqlite", "--day=2024-01-02", "--at", "10:15:30", "--speed", "2.5"});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.args.replayPath, "day.sqlite");
  EXPECT_EQ(result.args.replayDay, "2024-01-02");
  EXPECT_EQ(result.args.replayAtMs, (10 * 3600 + 15 * 60 + 30) * 1000);
  EXPECT_EQ(result.args.replaySpeed, 2.5);
  EXPECT_FALSE(Parse({"--replay", "day.sqlite"}).args.replayAtMs.has_value());
  EXPECT_EQ(Parse({"--replay", "day.sqlite", "--speed", "0"}).error, "");

  const std::vector<std::vector<const char*>> bad = {
      {"--replay"},
      {"--replay="},
      {"--at", "10:00:00"},  // without --replay
      {"--replay", "d", "--at", "24:00:00"},
      {"--replay", "d", "--at", "10:00"},
      {"--replay", "d", "--at", "10:00:00.500"},
      {"--replay", "d", "--day", "2024-13-01"},
      {"--replay", "d", "--day", "yesterday"},
      {"--replay", "d", "--speed", "-1"},
      {"--replay", "d", "--speed", "inf"},
      {"--replay", "d", "--speed", "10001"},
      {"--replay", "d", "--frozen"},
      {"--replay", "d", "--seed", "1"},
  };
  for (const auto& args : bad) {
    EXPECT_NE(Parse(args).error, "") << args.back();
  }
}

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
