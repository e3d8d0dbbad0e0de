// Trades stored per second by the recorder's store beside raw SQLite writing the same typed rows
// into the same table (the trades table of schema version 2, WITHOUT ROWID on the trade's
// identity), with a prepared INSERT OR IGNORE in one transaction, in WAL mode with the same sync
// setting. The floor is handed the rows already typed; the recorder's path reads them from the
// reply's text fields, checks that the reply is given back byte for byte by its trades (so its
// raw bytes need not be kept) and looks up each reply's oldest trade (its gap check), as it does
// while recording. Goal: at most 1.5x the raw time. The two alternate, each on a fresh database,
// so both see the same load.

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_row.h"
#include "record/market_day.h"
#include "record/record_store.h"
#include "record/schema.h"
#include "round_polls.h"

namespace tenlevel::record {
namespace {

constexpr int kCodes = 200;
constexpr int kTradesPerReply = 100;  // a real-time reply's trades
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Remove(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// The recorder's store: one round, every code's poll. Milliseconds; -1 on failure.
double Ours(const std::string& path, const std::vector<CodePoll>& polls) {
  Remove(path);
  std::string error;
  auto store = RecordStore::Open(path, {}, error);
  if (!store) return -1;
  const auto start = Clock::now();
  store->BeginRound();
  for (const CodePoll& poll : polls) {
    if (store->IsStored(poll.code, poll.day, poll.replies[0].trades.back())) return -1;
    if (store->Store(poll) != kTradesPerReply) return -1;
  }
  if (!store->CommitRound({"2026-12-14 10:00:00.000", "2026-12-14 10:00:01.000", kCodes,
                           kCodes * kTradesPerReply, 0}))
    return -1;
  return MillisSince(start);
}

// Raw SQLite: the same typed rows, with a prepared statement in one transaction.
double Floor(const std::string& path, const std::vector<CodePoll>& polls) {
  Remove(path);
  std::vector<std::vector<TradeRow>> rows;
  for (const CodePoll& poll : polls) {
    std::vector<TradeRow>& typed = rows.emplace_back();
    for (const RecordedTrade& t : poll.replies[0].trades) typed.push_back(*TradeRowOf(t));
  }
  std::vector<int64_t> days;
  for (const CodePoll& poll : polls) days.push_back(*DayNumber(poll.day));
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, kSchemaSql, nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT OR IGNORE INTO trades(code, day, time, field1, price, volume, "
                     "size_figure, field6, field7, direction) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                     -1, &insert, nullptr);
  const auto start = Clock::now();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  bool ok = true;
  for (size_t p = 0; p < polls.size(); ++p) {
    const CodePoll& poll = polls[p];
    for (const TradeRow& t : rows[p]) {
      sqlite3_bind_text(insert, 1, poll.code.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 2, days[p]);
      sqlite3_bind_int64(insert, 3, t.timeMs);
      sqlite3_bind_int64(insert, 4, t.field1);
      sqlite3_bind_int64(insert, 5, t.price);
      sqlite3_bind_int64(insert, 6, t.volume);
      sqlite3_bind_int64(insert, 7, t.sizeFigure);
      sqlite3_bind_int64(insert, 8, t.field6);
      sqlite3_bind_int64(insert, 9, t.field7);
      sqlite3_bind_int64(insert, 10, t.direction);
      ok = ok && sqlite3_step(insert) == SQLITE_DONE;
      sqlite3_reset(insert);
    }
  }
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  const double millis = MillisSince(start);
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return ok ? millis : -1;
}

int Run() {
  const std::string dir = std::filesystem::temp_directory_path().string();
  const std::string ours = dir + "/record_bench_" + std::to_string(getpid()) + ".sqlite";
  const std::string floor = dir + "/record_bench_floor_" + std::to_string(getpid()) + ".sqlite";
  const std::vector<CodePoll> polls = RoundPolls(kCodes, kTradesPerReply, true);
  std::vector<double> oursMs, floorMs;
  for (int round = 0; round < kRounds; ++round) {
    oursMs.push_back(Ours(ours, polls));
    floorMs.push_back(Floor(floor, polls));
    if (oursMs.back() < 0 || floorMs.back() < 0) {
      std::fprintf(stderr, "record_bench: a database write failed\n");
      return 1;
    }
  }
  Remove(ours);
  Remove(floor);
  const double trades = kCodes * kTradesPerReply;
  const double oursRate = trades / (Median(oursMs) / 1000);
  const double floorRate = trades / (Median(floorMs) / 1000);
  const double ratio = Median(oursMs) / Median(floorMs);
  PrintRow("12 trades stored/s, 20,000 in one round", Quantity(oursRate, "/s"),
           Quantity(floorRate, "/s"), ratio, "<= 1.5x time", ratio <= 1.5);
  return 0;
}

}  // namespace
}  // namespace tenlevel::record

int main() { return tenlevel::record::Run(); }
