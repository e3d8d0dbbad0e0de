// Trades sent per second by the recorder's ClickHouse store into a local server (started here, as
// the tests start it, on free loopback ports) beside one bare libcurl POST of the same rows in the
// same TabSeparated bytes into a table of the same layout. Ours is the queue's Send after a
// committed round of 20,000 trades: it reads the round's rows out of the local queue, formats
// them, inserts them (and the round's clock-offset and round rows, two more small inserts) and
// takes them off the queue. Goal: at most 1.3x the bare POST's time. The two alternate, each into
// a fresh database, so both see the same server load.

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
#include "record/tab_separated.h"
#include "round_polls.h"
#include "support/clickhouse_server.h"

namespace tenlevel::record {
namespace {

constexpr int kCodes = 200;
constexpr int kTradesPerReply = 100;
constexpr int kRuns = 7;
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

// The store: a round committed into the queue, then the timed Send. Milliseconds; -1 on failure.
double Ours(ClickHouseServer& server, const std::string& database, const std::string& path,
            const std::vector<CodePoll>& polls) {
  Remove(path);
  std::string error;
  auto store = RecordStore::Open(path, {}, error);
  auto queue = store ? ClickHouseQueue::Open(path, ClientOf(server, database), kIdentity, {}, error)
                     : nullptr;
  if (!queue || !store->BeginRound()) return -1;
  for (const CodePoll& poll : polls) {
    if (store->Store(poll) != kTradesPerReply) return -1;
  }
  if (!store->CommitRound({"2026-12-14 10:00:00.000", "2026-12-14 10:00:01.000", kCodes,
                           kCodes * kTradesPerReply, 0})) {
    return -1;
  }
  const auto start = Clock::now();
  if (!queue->Send()) {
    std::fprintf(stderr, "store_bench: %s\n", queue->Error().c_str());
    return -1;
  }
  return MillisSince(start);
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// One bare POST of the same rows. Milliseconds; -1 on failure.
double Floor(ClickHouseServer& server, const std::string& database, const std::string& rows) {
  std::string error;
  ClickHouseClient client = ClientOf(server, database);
  if (!CreateClickHouseTables(client, error)) return -1;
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

int Run() {
  ClickHouseServer server;
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "store_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string path = std::filesystem::temp_directory_path().string() + "/store_bench_" +
                           std::to_string(getpid()) + ".sqlite";
  const std::vector<CodePoll> polls = RoundPolls(kCodes, kTradesPerReply, false);
  const std::string rows = TradeRows(polls);
  std::vector<double> oursMs, floorMs;
  for (int run = 0; run < kRuns; ++run) {
    const std::string ours = "ours_" + std::to_string(run);
    const std::string floor = "floor_" + std::to_string(run);
    std::string reply;
    if (!server.Query("CREATE DATABASE " + ours, reply, error) ||
        !server.Query("CREATE DATABASE " + floor, reply, error)) {
      std::fprintf(stderr, "store_bench: %s\n", error.c_str());
      return 1;
    }
    oursMs.push_back(Ours(server, ours, path, polls));
    floorMs.push_back(Floor(server, floor, rows));
    if (oursMs.back() < 0 || floorMs.back() < 0) {
      std::fprintf(stderr, "store_bench: an insert failed\n");
      return 1;
    }
  }
  Remove(path);
  const double trades = kCodes * kTradesPerReply;
  const double ratio = Median(oursMs) / Median(floorMs);
  PrintRow("15 trades sent/s into ClickHouse, 20,000 in one round",
           Quantity(trades / (Median(oursMs) / 1000), "/s"),
           Quantity(trades / (Median(floorMs) / 1000), "/s"), ratio, "<= 1.3x time", ratio <= 1.3);
  return 0;
}

}  // namespace
}  // namespace tenlevel::record

int main() { return tenlevel::record::Run(); }
