// Trades sent per second by the recorder's ClickHouse store into a local server (started here, as
// the tests start it, on free loopback ports) beside one bare libcurl POST of the same rows in the
// same TabSeparated bytes into a table of the same layout. Ours is what the recorder does after
// each round's commit, for rounds of 20,000 new trades: the insert of the trades from memory and,
// one round in kRoundRowsBatch, the insert of the rounds' own rows; the average over
// kRoundRowsBatch rounds. Within the round, the rows are formatted as the trades are stored: that
// time (the same 20,000 rows formatted alone, before the server has work to merge) is added to
// ours, since the floor is handed its bytes made. What the queue adds to a round's
// commit (a row noting the round in flight, and the next round's deletes) is not timed: it is
// within the noise of the commit (docs/PERFORMANCE.md). A round before (untimed) opens the day, as
// a running recorder has; the floor posts that round's rows first too, then each timed round's.
// Goal: at most 1.3x the bare POST's time. Ours and the floor alternate, each into a fresh
// database, so both see the same server load.

#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_row.h"
#include "record/clickhouse_queue.h"
#include "record/clickhouse_tables.h"
#include "record/record_store.h"
#include "record/round_rows.h"
#include "record/tab_separated.h"
#include "round_polls.h"
#include "support/clickhouse_server.h"

namespace tenlevel::record {
namespace {

constexpr int kCodes = 200;
constexpr int kTradesPerReply = 100;
constexpr int kRuns = 7;
// The rounds timed in a run, after one that opens the day: as many as share one insert of their
// own rows, so that the run pays that insert once, as the recorder does.
constexpr int kTimedRounds = static_cast<int>(kRoundRowsBatch);
constexpr const char* kDay = "2026-12-14";
constexpr const char* kIdentity = "bench-1-20261214T000000Z";

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The rows as the store sends them: the same bytes the floor posts.
std::string TradeRows(const std::vector<CodePoll>& polls) {
  std::string rows;
  for (const CodePoll& poll : polls) {
    for (auto trade = poll.replies[0].trades.rbegin(); trade != poll.replies[0].trades.rend();
         ++trade) {
      const TradeRow row = *TradeRowOf(*trade);
      rows += poll.code + "\t" + kDay;
      for (int64_t value : {int64_t{row.timeMs}, row.field1, row.price, row.volume, row.sizeFigure,
                            row.field6, row.field7, row.direction}) {
        rows += "\t" + std::to_string(value);
      }
      rows += '\t';
      AppendTsvField(rows, kIdentity);
      rows += '\n';
    }
  }
  return rows;
}

void Remove(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

ClickHouseClient ClientOf(ClickHouseServer& server, const std::string& database) {
  std::string ignored;
  return ClickHouseClient(*ParseClickHouseUrl(server.StoreUrl(database), ignored), {});
}

// Round `round` (0 first): the same codes, each with as many trades again, all of them new, and
// the reply text they are read from.
std::vector<CodePoll> Round(int round) {
  std::vector<CodePoll> polls = RoundPolls(kCodes, kTradesPerReply, false);
  for (CodePoll& poll : polls) {
    PolledReply& reply = poll.replies[0];
    std::string body;
    for (RecordedTrade& trade : reply.trades) {
      trade.field1 = std::to_string(std::stoll(trade.field1) + round * kTradesPerReply);
      body += (body.empty() ? "" : ",") + trade.field1 + "|" + trade.time + "|" + trade.price +
              "|" + std::to_string(trade.volume) + "|" + std::to_string(trade.sizeFigure) + "|" +
              trade.field6 + "|" + trade.field7 + "|" + trade.direction;
    }
    reply.body = std::move(body);
  }
  return polls;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// One bare POST of `rows` into `database`'s trades table on a handle of its own. Milliseconds; -1
// on failure.
double Post(ClickHouseServer& server, const std::string& database, const std::string& rows) {
  std::string sql =
      "INSERT INTO trades (" + ClickHouseTables()[0].columns + ") FORMAT TabSeparated";
  CURL* curl = curl_easy_init();
  char* query = curl_easy_escape(curl, sql.c_str(), static_cast<int>(sql.size()));
  const std::string url = "http://127.0.0.1:" + std::to_string(server.HttpPort()) +
                          "/?database=" + database + "&query=" + query;
  curl_free(query);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, rows.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rows.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  const auto start = Clock::now();
  const CURLcode code = curl_easy_perform(curl);
  const double millis = MillisSince(start);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return code == CURLE_OK && status == 200 ? millis : -1;
}

// One run: round 0 and then the timed rounds, each stored by ours into a fresh queue's recording
// (its send after the commit timed) and then posted by the floor into a database of its own
// (timed), the two in turn first, so that both meet the server's merges alike. Milliseconds a timed
// round, on average, in `oursMs` and `floorMs`; false on a failure.
bool RunRounds(ClickHouseServer& server, int run, const std::string& path,
               const std::vector<std::string>& floorRows, double& oursMs, double& floorMs) {
  const std::string ours = "ours_" + std::to_string(run);
  const std::string floor = "floor_" + std::to_string(run);
  std::string reply, error;
  ClickHouseClient floorClient = ClientOf(server, floor);
  if (!server.Query("CREATE DATABASE " + ours, reply, error) ||
      !CreateClickHouseTables(floorClient, error)) {
    std::fprintf(stderr, "store_bench: %s\n", error.c_str());
    return false;
  }
  Remove(path);
  auto store = RecordStore::Open(path, {}, error);
  auto queue =
      store ? ClickHouseQueue::Open(path, ClientOf(server, ours), kIdentity, {}, error) : nullptr;
  if (!queue) {
    std::fprintf(stderr, "store_bench: %s\n", error.c_str());
    return false;
  }
  store->SetListener(queue.get());
  const RoundRow row{"2026-12-14 10:00:00.000", "2026-12-14 10:00:01.000", kCodes,
                     kCodes * kTradesPerReply, 0};
  oursMs = floorMs = 0;
  for (int round = 0; round <= kTimedRounds; ++round) {
    const std::vector<CodePoll> polls = Round(round);
    if (!store->BeginRound()) return false;
    for (const CodePoll& poll : polls) {
      if (store->Store(poll) != kTradesPerReply) return false;
    }
    if (!store->CommitRound(row)) return false;
    // Each goes first every other round: the one after meets the server still busy with the
    // other's insert.
    double posted = round % 2 ? Post(server, floor, floorRows[round]) : 0;
    const auto start = Clock::now();
    if (!queue->SendRound()) {
      std::fprintf(stderr, "store_bench: %s\n", queue->Error().c_str());
      return false;
    }
    const double sent = MillisSince(start);
    if (round % 2 == 0) posted = Post(server, floor, floorRows[round]);
    if (posted < 0) return false;
    if (round > 0) {
      oursMs += sent / kTimedRounds;
      floorMs += posted / kTimedRounds;
    }
  }
  store->SetListener(nullptr);
  return true;
}

// The time the listener's formatting of `polls`' trades takes in a running recorder, as the store
// hands them over (each already read into its row, as the store reads it anyway).
double FormatMs(const std::vector<CodePoll>& polls) {
  std::vector<TradeRow> trades;
  for (const CodePoll& poll : polls) {
    for (auto trade = poll.replies[0].trades.rbegin(); trade != poll.replies[0].trades.rend();
         ++trade) {
      trades.push_back(*TradeRowOf(*trade));
    }
  }
  // Rounds after the first, as in a running recorder, whose buffers keep their room from round to
  // round: the median of five.
  RoundRows rows(kIdentity);
  std::vector<double> times;
  for (int round = 0; round <= 5; ++round) {
    rows.Clear();
    const auto start = Clock::now();
    for (size_t i = 0; i < trades.size(); ++i) {
      const CodePoll& poll = polls[i / kTradesPerReply];
      rows.AddTrade(poll.code, poll.day, trades[i]);
    }
    if (rows.Count(0) != kCodes * kTradesPerReply) return -1;
    if (round > 0) times.push_back(MillisSince(start));
  }
  return Median(times);
}

int Run() {
  ClickHouseServer server;
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "store_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string path = std::filesystem::temp_directory_path().string() + "/store_bench_" +
                           std::to_string(getpid()) + ".sqlite";
  std::vector<std::string> rounds;
  for (int round = 0; round <= kTimedRounds; ++round) rounds.push_back(TradeRows(Round(round)));
  std::vector<double> oursMs, floorMs, formatMs;
  // The formatting first, while the server is idle: after the inserts its background merges share
  // this machine's cores (a server of a team's runs elsewhere).
  for (int run = 0; run < kRuns; ++run) formatMs.push_back(FormatMs(Round(1)));
  for (int run = 0; run < kRuns; ++run) {
    double ours = 0, floor = 0;
    if (!RunRounds(server, run, path, rounds, ours, floor)) {
      std::fprintf(stderr, "store_bench: an insert failed\n");
      return 1;
    }
    oursMs.push_back(ours);
    floorMs.push_back(floor);
  }
  Remove(path);
  const double trades = kCodes * kTradesPerReply;
  // Ours counts the formatting too: the floor is handed its bytes made.
  const double ours = Median(oursMs) + Median(formatMs);
  const double ratio = ours / Median(floorMs);
  std::printf(
      "store_bench: medians: the send %.2f ms and the formatting while the rows are stored %.2f "
      "ms, the floor %.2f ms\n",
      Median(oursMs), Median(formatMs), Median(floorMs));
  PrintRow("15 trades sent/s into ClickHouse, 20,000 in one round",
           Quantity(trades / (ours / 1000), "/s"),
           Quantity(trades / (Median(floorMs) / 1000), "/s"), ratio, "<= 1.3x time", ratio <= 1.3);
  return 0;
}

}  // namespace
}  // namespace tenlevel::record

int main() { return tenlevel::record::Run(); }
