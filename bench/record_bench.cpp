// Trades stored per second by the recorder's store beside raw SQLite writing the same rows: each
// reply's raw bytes (about 64 bytes a trade, which the recorder keeps) and its trades, with
// prepared statements (INSERT OR IGNORE for the trades) in one transaction, into the same tables,
// in WAL mode with the same sync setting. The recorder's path also looks up each reply's oldest
// trade (its gap check), as it does while recording. Goal: at most 1.5x the raw time. The two alternate, each on a fresh database, so both see the same load.

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_row.h"
#include "record/record_store.h"
#include "record/schema.h"

namespace tenlevel::record {
namespace {

constexpr int kCodes = 200;
constexpr int kTradesPerReply = 100;  // a real-time reply's trades
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One round of polls: every code's real-time reply of fresh trades, with its raw bytes.
std::vector<CodePoll> Polls() {
  std::vector<CodePoll> polls;
  for (int c = 0; c < kCodes; ++c) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 600000 + c);
    PolledReply reply{"ticks", 0, "2026-12-14 10:00:00.000"};
    for (int n = kTradesPerReply; n > 0; --n) {
      char time[16];
      std::snprintf(time, sizeof time, "10:%02d:%02d.%03d", n / 60 % 60, n % 60, n * 7 % 1000);
      RecordedTrade trade{std::to_string(n),
                          time,
                          "10." + std::to_string(10 + n % 90),
                          100LL * (n % 50 + 1),
                          1000LL * n,
                          std::to_string(100000 + n),
                          std::to_string(200000 + n),
                          n % 2 ? "2" : "1"};
      reply.body += (n < kTradesPerReply ? "," : "") + trade.field1 + "|" + trade.time + "|" +
                    trade.price + "|" + std::to_string(trade.volume) + "|" +
                    std::to_string(trade.sizeFigure) + "|" + trade.field6 + "|" + trade.field7 +
                    "|" + trade.direction;
      reply.trades.push_back(std::move(trade));
    }
    reply.keep = false;
    polls.push_back(CodePoll{code, "2026-12-14", {std::move(reply)}});
  }
  return polls;
}

void Remove(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// The recorder's store: one round, every code's poll. Milliseconds; -1 on failure.
double Ours(const std::string& path, const std::vector<CodePoll>& polls) {
  Remove(path);
  std::string error;
  auto store = RecordStore::Open(path, error);
  if (!store) return -1;
  const auto start = Clock::now();
  store->BeginRound();
  for (const CodePoll& poll : polls) {
    if (store->IsStored(poll.code, poll.day, poll.replies[0].trades.back())) return -1;
    if (store->Store(poll) != kTradesPerReply) return -1;
  }
  if (!store->CommitRound({"a", "b", kCodes, kCodes * kTradesPerReply, 0})) return -1;
  return MillisSince(start);
}

// Raw SQLite: the same rows, each reply's and its trades', with prepared statements in one
// transaction.
double Floor(const std::string& path, const std::vector<CodePoll>& polls) {
  Remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, kSchemaSql, nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT OR IGNORE INTO trades(code, day, time, price, volume, amount, "
                     "size_figure, direction, field1, field6, field7) "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                     -1, &insert, nullptr);
  sqlite3_stmt* insertReply = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO replies(code, query, page, received_at, body) "
                     "VALUES(?1, ?2, NULL, ?3, ?4)",
                     -1, &insertReply, nullptr);
  const auto start = Clock::now();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  bool ok = true;
  for (const CodePoll& poll : polls) {
    const PolledReply& reply = poll.replies[0];
    sqlite3_bind_text(insertReply, 1, poll.code.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insertReply, 2, reply.query.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insertReply, 3, reply.receivedAt.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_blob(insertReply, 4, reply.body.data(), static_cast<int>(reply.body.size()),
                      SQLITE_STATIC);
    ok = ok && sqlite3_step(insertReply) == SQLITE_DONE;
    sqlite3_reset(insertReply);
    for (const RecordedTrade& t : reply.trades) {
      sqlite3_bind_text(insert, 1, poll.code.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, poll.day.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, t.time.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, t.price.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 5, t.volume);
      sqlite3_bind_double(insert, 6, t.Amount());
      sqlite3_bind_int64(insert, 7, t.sizeFigure);
      sqlite3_bind_text(insert, 8, t.direction.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 9, t.field1.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 10, t.field6.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 11, t.field7.c_str(), -1, SQLITE_STATIC);
      ok = ok && sqlite3_step(insert) == SQLITE_DONE;
      sqlite3_reset(insert);
    }
  }
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  const double millis = MillisSince(start);
  sqlite3_finalize(insert);
  sqlite3_finalize(insertReply);
  sqlite3_close(db);
  return ok ? millis : -1;
}

int Run() {
  const std::string dir = std::filesystem::temp_directory_path().string();
  const std::string ours = dir + "/record_bench_" + std::to_string(getpid()) + ".sqlite";
  const std::string floor = dir + "/record_bench_floor_" + std::to_string(getpid()) + ".sqlite";
  const std::vector<CodePoll> polls = Polls();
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
