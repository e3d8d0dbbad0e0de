// Bytes per stored trade at steady state: the recorder polls 100 codes every 3 s against the
// simulated service (in this process, on a loopback port), and the growth of the database file and
// its write-ahead log (checkpointed before each reading) from minute FROM to minute TO is divided
// by the trades stored meanwhile. By default minutes 2 to 10; `record_size_bench 1 3` is a quick
// look. Goal: at most 150 bytes a trade.

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_row.h"
#include "record/recorder.h"
#include "sim/sim_server.h"
#include "sim/universe.h"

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
  sim.Stop();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  const long long trades = to.trades - from.trades;
  if (!ok || !recorder.Error().empty() || trades <= 0) {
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
