// Bytes per stored trade at steady state: the recorder polls 100 codes every 3 s against the
// simulated service (in this process, on a loopback port), and the growth of the database file and
// its write-ahead log (checkpointed before each reading) from minute FROM to minute TO is divided
// by the trades stored meanwhile. By default minutes 2 to 10; `record_size_bench 1 3` is a quick
// look. Goal: at most 150 bytes a trade. At the end the recorded trades are checked against the
// simulator's own pages, fetched whole once the recorder has stopped: none is missing that is
// older than a code's newest recorded trade, and none is recorded that the pages do not hold.

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_row.h"
#include "record/code_poll.h"
#include "record/market_day.h"
#include "record/recorder.h"
#include "sim/sim_server.h"
#include "sim/universe.h"
#include "web/request_session.h"

namespace tenlevel {
namespace {

constexpr size_t kCodes = 100;
constexpr const char* kKey = "record-size-bench";

struct Reading {
  uintmax_t bytes = 0;
  long long trades = 0;
};

uintmax_t FileBytes(const std::string& path) {
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(path, error);
  return error ? 0 : bytes;
}

// Checkpoints the log into the file (a second connection waits for the round in progress), then
// reads the sizes and the trades.
bool Read(const std::string& path, Reading& reading) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
  ok = ok && sqlite3_busy_timeout(db, 10000) == SQLITE_OK;
  ok = ok &&
       sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* count = nullptr;
  ok =
      ok && sqlite3_prepare_v2(db, "SELECT count(*) FROM trades", -1, &count, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_step(count) == SQLITE_ROW;
  if (ok) reading.trades = sqlite3_column_int64(count, 0);
  sqlite3_finalize(count);
  sqlite3_close(db);
  reading.bytes = FileBytes(path) + FileBytes(path + "-wal");
  return ok;
}

// The number of rows of `sql` on `db`'s one-row count query; -1 on failure.
long long Count(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  long long count = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    count = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return count;
}

// Fetches every code's whole day into a fresh recording at `pagesPath` (a first poll fetches every
// page) and compares it with the recording at `path`. True when nothing is missing or extra.
bool MatchesPages(const std::string& path, const std::string& pagesPath,
                  const record::RecorderOptions& options) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* days = nullptr;
  std::string day;
  if (sqlite3_prepare_v2(db, "SELECT max(day) FROM trades", -1, &days, nullptr) == SQLITE_OK &&
      sqlite3_step(days) == SQLITE_ROW) {
    day = record::DayText(sqlite3_column_int64(days, 0));
  }
  sqlite3_finalize(days);
  std::string error;
  {
    auto pages = record::RecordStore::Open(pagesPath, {}, error);
    RequestSession session;
    record::PollCounters counters;
    for (const std::string& code : options.codes) {
      record::CodePoll poll;
      const bool ok =
          pages && pages->BeginRound() &&
          record::PollCode(code, day, options.settings, session, *pages, counters, poll) &&
          poll.succeeded && pages->Store(poll) >= 0 &&
          pages->CommitRound({record::MarketStamp(), record::MarketStamp(), 1, 0, 0});
      if (!ok) {
        std::fprintf(stderr, "record_size_bench: the pages of %s did not come\n", code.c_str());
        sqlite3_close(db);
        return false;
      }
    }
  }
  const std::string attach = "ATTACH '" + pagesPath + "' AS pages";
  sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
  const char* same =
      "p.code = r.code AND p.day = r.day AND p.time = r.time AND p.field1 = r.field1 AND "
      "p.price = r.price AND p.volume = r.volume AND p.size_figure = r.size_figure AND "
      "p.field6 = r.field6 AND p.field7 = r.field7 AND p.direction = r.direction";
  const long long checked = Count(db, "SELECT count(*) FROM main.trades");
  const long long extra = Count(db, (std::string("SELECT count(*) FROM main.trades r WHERE NOT "
                                                 "EXISTS (SELECT 1 FROM pages.trades p WHERE ") +
                                     same + ")")
                                        .c_str());
  const long long missing =
      Count(db, (std::string("SELECT count(*) FROM pages.trades p WHERE p.time < (SELECT "
                             "max(time) FROM main.trades m WHERE m.code = p.code AND m.day = "
                             "p.day) AND NOT EXISTS (SELECT 1 FROM main.trades r WHERE ") +
                 same + ")")
                    .c_str());
  sqlite3_close(db);
  std::printf(
      "record_size_bench: against the simulator's pages: %lld trades recorded, %lld of them not "
      "on the pages, %lld older trades of the pages not recorded\n",
      checked, extra, missing);
  return checked > 0 && extra == 0 && missing == 0;
}

int Run(int fromMinute, int toMinute) {
  SimServerOptions simOptions;
  simOptions.accessKey = kKey;
  SimServer sim(simOptions);
  const int port = sim.Start("127.0.0.1", 0);
  if (port <= 0) {
    std::fprintf(stderr, "record_size_bench: the simulator did not start\n");
    return 1;
  }
  const std::string dir = std::filesystem::temp_directory_path().string();
  const std::string path = dir + "/record_size_bench_" + std::to_string(getpid()) + ".sqlite";
  record::RecorderOptions options;
  for (const StockInfo& stock : BuildUniverse(simOptions.seed)) {
    if (options.codes.size() < kCodes) options.codes.push_back(stock.code);
  }
  options.dbPath = path;
  options.settings.serviceUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
  options.settings.accessKey = kKey;
  options.settings.quoteHost = "127.0.0.1:" + std::to_string(port);
  record::Recorder recorder(options);
  std::string error;
  if (!recorder.Start(error)) {
    std::fprintf(stderr, "record_size_bench: %s\n", error.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  Reading from;
  Reading to;
  std::this_thread::sleep_until(start + std::chrono::minutes(fromMinute));
  bool ok = Read(path, from);
  std::this_thread::sleep_until(start + std::chrono::minutes(toMinute));
  ok = ok && Read(path, to);
  recorder.Finish();
  recorder.Wait();
  const std::string pagesPath = path + ".pages";
  const bool matches = ok && MatchesPages(path, pagesPath, options);
  sim.Stop();
  for (const std::string& file : {path, pagesPath}) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  }
  const long long trades = to.trades - from.trades;
  if (!ok || !matches || !recorder.Error().empty() || trades <= 0) {
    std::fprintf(stderr, "record_size_bench: no reading (%s)\n", recorder.Error().c_str());
    return 1;
  }
  const double perTrade = static_cast<double>(to.bytes - from.bytes) / static_cast<double>(trades);
  std::printf("record_size_bench: minutes %d to %d: %lld trades, %ju -> %ju bytes\n", fromMinute,
              toMinute, trades, from.bytes, to.bytes);
  PrintRow("12b bytes per stored trade, " + std::to_string(kCodes) + " codes at 3 s, minutes " +
               std::to_string(fromMinute) + " to " + std::to_string(toMinute),
           Quantity(perTrade, "B"), "150 B (goal)", perTrade / 150, "<= 150 B", perTrade <= 150);
  return 0;
}

}  // namespace
}  // namespace tenlevel

int main(int argc, char** argv) {
  const int from = argc > 2 ? std::atoi(argv[1]) : 2;
  const int to = argc > 2 ? std::atoi(argv[2]) : 10;
  if (from < 0 || to <= from) {
    std::fprintf(stderr, "usage: record_size_bench [FROM_MINUTE TO_MINUTE]\n");
    return 2;
  }
  return tenlevel::Run(from, to);
}
