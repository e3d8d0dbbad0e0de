// A recorder killed with SIGKILL at random moments leaves a database that passes integrity_check
// and holds every round it committed whole; a restart fills the gap from the pages, and in the end
// the database holds the simulated day exactly. The recorder runs as tenlevel-cli record in a
// child process, against a simulator in this process whose market runs fast.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "queries/service_request.h"
#include "record/stored_trades.h"
#include "record/tick_records.h"
#include "sim/sim_server.h"

extern char** environ;

namespace tenlevel::record {
namespace {

constexpr const char* kKey = "CrashTestKey00017";
constexpr int64_t kSpeed = 300;  // market milliseconds per wall millisecond
const std::vector<std::string> kCodes = {"600123", "000001", "300100"};

// The market's clock: kSpeed times the wall clock, until frozen.
struct FastClock {
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::atomic<int64_t> frozenAt{-1};
  int64_t Now() const {
    const int64_t frozen = frozenAt;
    if (frozen >= 0) return frozen;
    return kSpeed * std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  }
};

// Counts read from the database, which the test opens only while no recorder runs.
struct DbState {
  std::string integrity;
  long long rounds = 0;
  long long lastRound = 0;
  long long roundTrades = 0;  // the trades the rounds say they stored
  long long trades = 0;
  long long pages = 0;  // page replies kept
};

long long Count(sqlite3* db, const char* sql) {
  sqlite3_stmt* query = nullptr;
  long long value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK &&
      sqlite3_step(query) == SQLITE_ROW) {
    value = sqlite3_column_int64(query, 0);
  }
  sqlite3_finalize(query);
  return value;
}

class RecordCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("record_crash_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "codes.txt") << "600123\n000001\n300100\n";
    SimServerOptions options;
    options.accessKey = kKey;
    options.seed = 7;
    options.clock = [clock = clock_] { return clock->Now(); };
    server_ = std::make_unique<SimServer>(options);
    port_ = server_->Start("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    server_->Stop();
    std::filesystem::remove_all(dir_);
  }

  std::string Db() const { return (dir_ / "day.sqlite").string(); }

  // Starts tenlevel-cli record against the simulator; returns its pid. With `keepReplies` every
  // raw reply is kept, so that the pages it read show.
  pid_t Spawn(const char* seconds, bool keepReplies = false) {
    const std::string url = "TENLEVEL_SERVICE_URL=http://127.0.0.1:" + std::to_string(port_) + "/";
    const std::string key = std::string("TENLEVEL_ACCESS_KEY=") + kKey;
    std::vector<std::string> env = {url, key};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      if (!text.starts_with("TENLEVEL_")) env.emplace_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string codes = (dir_ / "codes.txt").string();
    const std::string db = Db();
    const char* argv[] = {TENLEVEL_CLI_PATH,
                          "record",
                          "--codes",
                          codes.c_str(),
                          "--db",
                          db.c_str(),
                          "--interval",
                          "1",
                          "--seconds",
                          seconds,
                          keepReplies ? "--keep-replies" : nullptr,
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, TENLEVEL_CLI_PATH, &actions, nullptr,
                                    const_cast<char* const*>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return child;
  }

  int Wait(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  DbState Read() const {
    DbState state;
    sqlite3* db = nullptr;
    sqlite3_open_v2(Db().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    if (sqlite3_step(check) == SQLITE_ROW) {
      state.integrity = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    }
    sqlite3_finalize(check);
    // Killed before the tables were made: nothing was committed yet.
    if (Count(db, "SELECT count(*) FROM sqlite_master WHERE name = 'rounds'") == 0) {
      sqlite3_close(db);
      return state;
    }
    state.rounds = Count(db, "SELECT count(*) FROM rounds");
    state.lastRound = Count(db, "SELECT coalesce(max(round), 0) FROM rounds");
    state.roundTrades = Count(db, "SELECT coalesce(sum(trades), 0) FROM rounds");
    state.trades = Count(db, "SELECT count(*) FROM trades");
    state.pages = Count(db, "SELECT count(*) FROM replies WHERE query = 'page'");
    sqlite3_close(db);
    return state;
  }

  // Every trade of `code`'s day as the service shows it now, each as its real-time record.
  std::set<std::string> ServiceDay(const std::string& code) {
    Settings settings;
    settings.serviceUrl = "http://127.0.0.1:" + std::to_string(port_) + "/";
    std::set<std::string> day;
    int pages = 1;
    for (int page = 1; page <= pages; ++page) {
      const std::string number = std::to_string(page);
      const ServiceReply reply =
          PostToService(settings, ServiceBody({{"zb", code}, {"page", number}}, kKey));
      TickTrades content;
      EXPECT_TRUE(ReadTickPageReply(reply.text, content)) << reply.text;
      pages = content.pageCount;
      for (const RecordedTrade& t : content.trades) day.insert(Text(t));
    }
    return day;
  }

  // Every stored trade of `code`, whatever its day; a trade stored twice (under two days) fails.
  std::set<std::string> StoredDay(const std::string& code) const {
    const std::vector<std::string> rows = StoredTradeRecords(Db(), code);
    const std::set<std::string> day(rows.begin(), rows.end());
    EXPECT_EQ(day.size(), rows.size()) << "a trade stored twice";
    return day;
  }

  static std::string Text(const RecordedTrade& t) {
    return t.field1 + "|" + t.time + "|" + t.price + "|" + std::to_string(t.volume) + "|" +
           std::to_string(t.sizeFigure) + "|" + t.field6 + "|" + t.field7 + "|" + t.direction;
  }

  std::shared_ptr<FastClock> clock_ = std::make_shared<FastClock>();
  std::unique_ptr<SimServer> server_;
  int port_ = 0;
  std::filesystem::path dir_;
};

TEST_F(RecordCrash, KilledAtAnyMomentKeepsEveryCommittedRoundAndARestartFillsTheGap) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> lifetime(300, 1800);
  DbState before;
  for (int kill = 0; kill < 3; ++kill) {
    const pid_t child = Spawn("30");
    std::this_thread::sleep_for(std::chrono::milliseconds(lifetime(random)));
    ::kill(child, SIGKILL);
    Wait(child);
    if (!std::filesystem::exists(Db())) continue;  // killed before it created the file
    const DbState after = Read();
    EXPECT_EQ(after.integrity, "ok");
    EXPECT_GE(after.rounds, before.rounds);
    EXPECT_GE(after.lastRound, before.lastRound);
    EXPECT_GE(after.trades, before.trades);
    // Each committed round is there whole: the trades are exactly those the rounds stored.
    EXPECT_EQ(after.trades, after.roundTrades);
    before = after;
  }
  // A pause longer than the real-time reply reaches back, then a restart: the gap comes from the
  // pages.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const pid_t restarted = Spawn("2", true);
  EXPECT_EQ(Wait(restarted), 0);
  const DbState resumed = Read();
  EXPECT_EQ(resumed.integrity, "ok");
  EXPECT_GT(resumed.rounds, before.rounds);
  EXPECT_GT(resumed.pages, before.pages);
  EXPECT_EQ(resumed.trades, resumed.roundTrades);

  // With the market stopped, one more run catches up, and the database holds the day exactly.
  clock_->frozenAt = clock_->Now();
  EXPECT_EQ(Wait(Spawn("1")), 0);
  for (const std::string& code : kCodes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(StoredDay(code), ServiceDay(code));
  }
}

}  // namespace
}  // namespace tenlevel::record
