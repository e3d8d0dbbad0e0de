// The day's trades and minute bars against the simulated service: the bars hold every trade of
// every page, in the window's core and in tenlevel-cli day.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "view/minute_bars.h"
#include "text/text.h"
#include "cli/cli.h"
#include "queries/day_trades.h"
#include "queries/service_request.h"
#include "sim/market.h"
#include "sim_fixture.h"

namespace tenlevel {
namespace {

// Totals read straight from the service, apart from the client's own fetching, so they can be
// compared with what the CLI and the fetch report.
struct PageSums {
  int pages = 0;
  int64_t records = 0;
  int64_t shares = 0;
};

// Reads every page one by one, as the paged tick list shows them, and adds up their records.
PageSums SumOverPages(const Settings& settings, const std::string& code) {
  PageSums sums;
  // A page count of 0 means no page has been read yet, so page 1 is always asked for. Every reply
  // then sets the loop's bound again from its own count.
  for (int page = 1; sums.pages == 0 || page <= sums.pages; ++page) {
    const ServiceReply reply = PostToService(
        settings, ServiceBody({{"zb", code}, {"page", std::to_string(page)}}, settings.accessKey));
    EXPECT_TRUE(reply.outcome.Succeeded());
    // The reply starts with the page count before "^^". A reply that reports zero pages ends the
    // reading at once, before any record is counted.
    sums.pages = TextToInt(TextBefore(reply.text, "^^"));
    if (sums.pages == 0) break;
    // The "N^^" prefix stays joined to the first record's rank field, so field 4 is still each
    // record's share count.
    for (const std::string& record : Split(reply.text, "/")) {
      sums.shares += TextToInt(Split(record, "|").at(4));
      ++sums.records;
    }
  }
  return sums;
}

// Must equal the shares summed over the pages: a trade lost or doubled by the bars would show as a
// difference.
int64_t BarShares(const std::vector<MinuteBar>& bars) {
  int64_t shares = 0;
  for (const MinuteBar& bar : bars) shares += bar.shares;
  return shares;
}

using SimDay = SimFixture;

// Calls the stream-taking RunCli with default CliOptions and hands stdout and stderr back as
// strings, with the exit code as the result.
int RunCli(const Settings& settings, std::vector<std::string> args, std::string& out,
           std::string& err) {
  std::ostringstream outStream, errStream;
  const int code = RunCli(args, settings, CliOptions{}, outStream, errStream);
  out = outStream.str();
  err = errStream.str();
  return code;
}

TEST_F(SimDay, CliBarsHoldTheVolumeOfEveryPage) {
  const PageSums sums = SumOverPages(settings_, "600123");
  ASSERT_GT(sums.pages, 10);  // the morning up to 10:00

  std::string out, err;
  ASSERT_EQ(RunCli(settings_, {"--json", "day", "600123"}, out, err), 0) << err;
  // The fixture is frozen, so the JSON must report exactly the record and page counts just read
  // page by page.
  EXPECT_NE(out.find("\"trades\": " + std::to_string(sums.records) +
                     ", \"pages\": " + std::to_string(sums.pages)),
            std::string::npos)
      << out.substr(0, 400);
  // Volume is given in lots of 100 shares, formatted by NumberToText, and followed directly by the
  // bars array. For example, 123456 shares is written as 1234.56.
  EXPECT_NE(out.find("\"volumeLots\": " + NumberToText(sums.shares / 100.0) + ", \"bars\": [{"),
            std::string::npos);
  EXPECT_NE(out.find("\"bars\": [{\"time\": \"09:30\""), std::string::npos);
  // The access key must never appear in the output.
  EXPECT_EQ(out.find(kKey), std::string::npos);

  ASSERT_EQ(RunCli(settings_, {"day", "600123", "--csv"}, out, err), 0) << err;
  const std::vector<std::string> lines = Split(out, "\r\n");
  ASSERT_EQ(lines.size(), 31u);  // the titles and 09:30 to 09:59
  EXPECT_EQ(lines[0], "time,open,high,low,close,volume_lots,amount,average,trades");
  EXPECT_TRUE(lines[30].starts_with("09:59,")) << lines[30];
  double lots = 0;
  // Column 5 is volume_lots, going by the header. EXPECT_DOUBLE_EQ allows the few ulps that
  // summing 30 parsed values can add.
  for (size_t i = 1; i < lines.size(); ++i) lots += TextToNumber(Split(lines[i], ",").at(5));
  EXPECT_DOUBLE_EQ(lots, sums.shares / 100.0);

  ASSERT_EQ(RunCli(settings_, {"day"}, out, err), 0) << err;  // 600123 by default
  EXPECT_TRUE(out.starts_with("600123: " + std::to_string(sums.records) + " trades, ")) << out;
}

// Usage mistakes exit with 2. Service failures exit with 1, and their message names the service
// URL, page 1 and the HTTP status.
TEST_F(SimDay, CliExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool wrongKey;
    int exit;
    std::string err;  // the start of stderr
  };
  const std::string url = settings_.serviceUrl;
  const Case cases[] = {
      {"unknown argument",
       {"day", "600123", "--tsv"},
       false,
       2,
       "tenlevel-cli: day: unknown argument --tsv\n"},
      {"two codes",
       {"day", "600123", "000001"},
       false,
       2,
       "tenlevel-cli: too many arguments for day\n"},
      {"csv and json",
       {"--json", "day", "--csv"},
       false,
       2,
       "tenlevel-cli: day: --csv and --json exclude each other\n"},
      {"too many arguments",
       {"day", "1", "2", "3"},
       false,
       2,
       "tenlevel-cli: too many arguments for day\n"},
      {"unknown code",
       {"day", "999999"},
       false,
       1,
       "tenlevel-cli: day: " + url + ": page 1: HTTP 404: "},
      {"wrong key",
       {"day", "600123"},
       true,
       1,
       "tenlevel-cli: day: " + url + ": page 1: HTTP 403: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings = settings_;
    // Only the wrong-key case changes the key. Each case then checks that the key it used never
    // appears in stderr.
    if (c.wrongKey) settings.accessKey = "WrongKey000000000";
    std::string out, err;
    EXPECT_EQ(RunCli(settings, c.args, out, err), c.exit);
    EXPECT_TRUE(err.starts_with(c.err)) << err;
    EXPECT_EQ(err.find(settings.accessKey), std::string::npos);
  }
}

// The day at its last millisecond: the opening auction, the morning, no lunch, the afternoon.
TEST(SimWholeDay, EveryTradeFromTheAuctionToTheCloseInTheBars) {
  // Uses its own server, with seed 3 and no freezing, instead of the fixture. Port 0 lets the OS
  // choose the port.
  SimServerOptions options;
  options.accessKey = "IntegrationKey017";
  options.seed = 3;
  // The clock is fixed at one millisecond before kSessionMs - kHistoryMs.
  options.clock = [] { return int64_t{kSessionMs - kHistoryMs - 1}; };
  SimServer server(options);
  const int port = server.Start("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  Settings settings;
  settings.serviceUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
  settings.accessKey = options.accessKey;

  const DayFetchResult day = FetchDayTrades("600123", settings);
  ASSERT_TRUE(day.ok) << day.failure;
  const PageSums sums = SumOverPages(settings, "600123");
  EXPECT_EQ(day.day.Pages(), sums.pages);
  EXPECT_EQ(static_cast<int64_t>(day.day.Trades().size()), sums.records);
  // Page 1, then each page once, plus one more read for each page shared where the parallel runs
  // meet.
  EXPECT_LE(day.requests, sums.pages + kDayPageWorkers - 1);

  const std::vector<MinuteBar> bars = BuildMinuteBars(day.day.Trades(), 0);
  // One bar for each session minute, kSessionMinutes in all.
  ASSERT_EQ(bars.size(), static_cast<size_t>(kSessionMinutes));
  EXPECT_EQ(BarShares(bars), sums.shares);
  // The first trade is at 09:25:00.000, the time of the opening auction.
  EXPECT_EQ(day.day.Trades().front().timeMs, TimeOfDayMs("09:25:00.000"));
  int quiet = 0;
  for (const MinuteBar& bar : bars) quiet += bar.trades == 0;
  // Fewer than 10 minutes without any trade.
  EXPECT_LT(quiet, 10);
  // No fixture is used here, so nothing else stops this server.
  server.Stop();
}

}  // namespace
}  // namespace tenlevel
