// The recorder's ClickHouse store against a real server (one per test program, on free loopback
// ports) and the simulated service: recorders given parts of the codes, or the same codes by
// mistake, store each trade once; a server lost mid-recording loses and doubles nothing; a day
// copied out of the store replays as the SQLite recording of the same market does, read in pieces
// or whole; the queues recorders left behind (of the earlier layout too) are sent by the next one
// to start.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "cli/cli.h"
#include "record/clickhouse_export.h"
#include "record/queue_files.h"
#include "record/recorder.h"
#include "record/schema.h"
#include "sim/replay.h"
#include "sim/sim_server.h"
#include "sim/store_replay.h"
#include "support/clickhouse_server.h"

namespace tenlevel {
namespace {

constexpr const char* kKey = "clickhouse-test-key";
// Every read of the store names a trade by its whole identity.
constexpr const char* kIdentity =
    "code, day, time, field1, price, volume, size_figure, field6, field7, direction";

std::vector<std::string> TwentyCodes() {
  std::vector<std::string> codes;
  for (int n = 0; n < 10; ++n) {
    codes.push_back("6000" + std::to_string(10 + n));
    codes.push_back("0000" + std::to_string(10 + n));
  }
  return codes;
}

// The trades of a SQLite recording, one text per trade.
std::set<std::string> FileTrades(const std::string& path) {
  std::set<std::string> trades;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
  sqlite3_stmt* select = nullptr;
  const std::string sql = std::string("SELECT ") + kIdentity + " FROM trades";
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr), SQLITE_OK);
  while (select != nullptr && sqlite3_step(select) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < 10; ++i) {
      row += reinterpret_cast<const char*>(sqlite3_column_text(select, i));
      row += '|';
    }
    trades.insert(row);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return trades;
}

// The rows of `table` in a SQLite recording (those `where` names).
long long RowCount(const std::string& path, const std::string& table,
                   const std::string& where = "") {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
  sqlite3_stmt* select = nullptr;
  const std::string sql = "SELECT count(*) FROM " + table + where;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr), SQLITE_OK);
  const long long count = select != nullptr && sqlite3_step(select) == SQLITE_ROW
                              ? sqlite3_column_int64(select, 0)
                              : -1;
  sqlite3_finalize(select);
  sqlite3_close(db);
  return count;
}

// The ```sql block after "<!-- clickhouse query: NAME -->" in docs/RECORDING.md.
std::string DocumentQuery(const std::string& name) {
  std::ifstream in(std::string(TENLEVEL_SOURCE_DIR) + "/docs/RECORDING.md");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t marker = text.find("<!-- clickhouse query: " + name + " -->");
  if (marker == std::string::npos) return "";
  const size_t start = text.find("```sql\n", marker);
  const size_t end = text.find("\n```", start);
  return start == std::string::npos || end == std::string::npos
             ? ""
             : text.substr(start + 7, end - start - 7);
}

class ClickHouseStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new ClickHouseServer;
    std::string error;
    started_ = server_->Start(error);
    startError_ = error;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << startError_;
    dir_ =
        std::filesystem::temp_directory_path() / ("clickhouse_store_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    database_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(server_->Answer("CREATE DATABASE " + database_), "");
    codesFile_ = (dir_ / "codes.txt").string();
    std::ofstream codes(codesFile_);
    for (const std::string& code : TwentyCodes()) codes << code << "\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A simulated service on a free loopback port; frozen: every recorder sees the same market.
  // `latency` holds each reply back.
  void StartService(bool frozen, std::chrono::milliseconds latency = {}) {
    SimServerOptions options;
    options.accessKey = kKey;
    options.frozen = frozen;
    options.latency = latency;
    service_ = std::make_unique<SimServer>(std::move(options));
    const int port = service_->Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    settings_.serviceUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
    settings_.quoteHost = "127.0.0.1:" + std::to_string(port);
    settings_.accessKey = kKey;
  }

  // tenlevel-cli record with `args`; the exit status, stderr in `err`.
  int Record(std::vector<std::string> args, std::string* err = nullptr) {
    std::ostringstream out, errors;
    args.insert(args.begin(), "record");
    const int status = RunCli(args, settings_, {}, out, errors);
    if (err != nullptr) *err = errors.str();
    EXPECT_TRUE(status == 0 || err != nullptr) << errors.str();
    return status;
  }

  std::string Store() const { return server_->StoreUrl(database_); }
  std::string Count(const std::string& table, const std::string& final = " FINAL") {
    return server_->Answer("SELECT count() FROM " + database_ + "." + table + final);
  }

  static ClickHouseServer* server_;
  static bool started_;
  static std::string startError_;
  std::filesystem::path dir_;
  std::string database_;
  std::string codesFile_;
  Settings settings_;
  std::unique_ptr<SimServer> service_;
};

ClickHouseServer* ClickHouseStore::server_ = nullptr;
bool ClickHouseStore::started_ = false;
std::string ClickHouseStore::startError_;

TEST_F(ClickHouseStore, ShardsStoreEveryTradeOnceAndARecorderOfAllCodesAddsNothing) {
  StartService(true);
  const std::vector<std::string> common = {"--codes",    codesFile_, "--db",      Store(),
                                           "--interval", "1",        "--seconds", "2"};
  auto withShard = [&common](const char* shard) {
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--shard", shard});
    return args;
  };
  std::thread first([&] { Record(withShard("1/2")); });
  std::thread second([&] { Record(withShard("2/2")); });
  first.join();
  second.join();
  const std::string file = (dir_ / "all.sqlite").string();
  Record({"--codes", codesFile_, "--db", file, "--interval", "1", "--seconds", "1"});
  const std::set<std::string> recorded = FileTrades(file);
  ASSERT_GT(recorded.size(), 100u);

  // Each shard's recorder wrote its own codes, and every trade is there once.
  EXPECT_EQ(server_->Answer("SELECT count(DISTINCT recorder) FROM " + database_ + ".meta"), "2");
  EXPECT_EQ(Count("trades"), std::to_string(recorded.size()));
  EXPECT_EQ(
      server_->Answer("SELECT count() FROM (SELECT " + std::string(kIdentity) + " FROM " +
                      database_ + ".trades FINAL GROUP BY " + kIdentity + " HAVING count() > 1)"),
      "0");
  // A recorder given every code by mistake adds no trade to a FINAL read.
  Record(common);
  EXPECT_EQ(Count("trades"), std::to_string(recorded.size()));
  EXPECT_GT(std::stoll(Count("trades", "")), static_cast<long long>(recorded.size()));

  // The day copied out is the SQLite recording's trades, each once.
  const std::string copy = (dir_ / "copy.sqlite").string();
  Record({"--export-sqlite", copy, "--from", Store()});
  EXPECT_EQ(FileTrades(copy), recorded);

  // Read in pieces of a few rows, a code's day copies out as it does whole.
  std::string error;
  record::ClickHouseClient client(*record::ParseClickHouseUrl(Store(), error), {});
  record::ExportReport pieced;
  const std::string piecedCopy = (dir_ / "pieced.sqlite").string();
  std::set<std::string> codeTrades;
  for (const std::string& trade : recorded) {
    if (trade.starts_with("600010|")) codeTrades.insert(trade);
  }
  // Its trades in three pieces or so, each book in one of its own, the raw replies by three.
  const long long tradePiece = static_cast<long long>(codeTrades.size()) / 3 + 1;
  ASSERT_TRUE(record::ExportDay(client, "", {"600010"}, piecedCopy, "test", pieced, error,
                                {tradePiece, 1, 3}))
      << error;
  EXPECT_EQ(FileTrades(piecedCopy), codeTrades);
  EXPECT_GT(pieced.books, 1);
  for (const char* table : {"books", "replies"}) {
    EXPECT_EQ(RowCount(piecedCopy, table), RowCount(copy, table, " WHERE code = '600010'"))
        << table;
  }

  // The document's ClickHouse queries run on this server, the values put in by hand.
  const std::string day =
      server_->Answer("SELECT toString(max(day)) FROM " + database_ + ".trades");
  for (const char* name : {"minute-bars", "vwap"}) {
    SCOPED_TRACE(name);
    std::string sql = DocumentQuery(name);
    ASSERT_FALSE(sql.empty());
    for (const auto& [parameter, value] :
         {std::pair<std::string, std::string>{"{code:String}", "'600010'"},
          {"{day:Date}", "toDate('" + day + "')"}}) {
      for (size_t at; (at = sql.find(parameter)) != std::string::npos;) {
        sql.replace(at, parameter.size(), value);
      }
    }
    std::string reply, error;
    const std::string tables = "FROM " + database_ + ".";
    sql.replace(sql.find("FROM "), 5, tables);
    ASSERT_TRUE(server_->Query(sql, reply, error)) << error << "\n" << sql;
    EXPECT_NE(reply, "");
  }
}

// A recorder's events, for the test's thread to wait on.
struct Events {
  std::mutex mutex;
  std::condition_variable changed;
  record::RecorderEvent last;

  void Take(const record::RecorderEvent& event) {
    std::lock_guard lock(mutex);
    last = event;
    changed.notify_all();
  }
  // Waits (60 s at most) until `done` holds of the last event.
  bool WaitFor(const std::function<bool(const record::RecorderEvent&)>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return done(last); });
  }
};

TEST_F(ClickHouseStore, ALostServerLosesNothingAndDoublesNothing) {
  StartService(false);
  Events events;
  record::RecorderOptions options;
  options.codes = TwentyCodes();
  options.dbPath = Store();
  options.interval = std::chrono::milliseconds(1000);
  options.settings = settings_;
  record::Recorder recorder(options, [&events](const record::RecorderEvent& e) { events.Take(e); });
  std::string error;
  ASSERT_TRUE(recorder.Start(error)) << error;
  ASSERT_TRUE(events.WaitFor([](const auto& e) { return e.stats.rounds >= 1 || e.ended; }));

  server_->Kill();
  ASSERT_TRUE(events.WaitFor([](const auto& e) { return e.stats.waiting > 0 || e.ended; }));
  ASSERT_TRUE(server_->Restart(error)) << error;
  long long lostRounds = 0;
  {
    std::lock_guard lock(events.mutex);
    lostRounds = events.last.stats.rounds;
  }
  ASSERT_TRUE(events.WaitFor([lostRounds](const auto& e) {
    return (e.stats.rounds > lostRounds && e.stats.waiting == 0) || e.ended;
  }));
  recorder.Finish();
  recorder.Wait();
  ASSERT_EQ(recorder.Error(), "");
  const record::RecorderStats stats = recorder.Stats();
  EXPECT_EQ(stats.waiting, 0);
  EXPECT_EQ(Count("trades"), std::to_string(stats.trades));
  EXPECT_EQ(Count("rounds"), std::to_string(stats.rounds));
  EXPECT_EQ(server_->Answer("SELECT uniqExact(" + std::string(kIdentity) + ") FROM " + database_ +
                            ".trades"),
            std::to_string(stats.trades));
  // Everything was sent: the queue is gone.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "tenlevel") &&
               !std::filesystem::is_empty(dir_ / "tenlevel"));
}

TEST_F(ClickHouseStore, AQueuePastItsLimitStopsTheRecorderAndKeepsItsRowsUntilSent) {
  // Replies held back: the server is gone before the first round ends.
  StartService(false, std::chrono::milliseconds(100));
  record::RecorderOptions options;
  options.codes = TwentyCodes();
  options.dbPath = Store();
  options.interval = std::chrono::milliseconds(3000);
  options.settings = settings_;
  options.queueLimit = 1;
  record::Recorder recorder(options);
  std::string error;
  ASSERT_TRUE(recorder.Start(error)) << error;
  server_->Kill();
  recorder.Wait();
  ASSERT_TRUE(server_->Restart(error)) << error;
  EXPECT_NE(recorder.Error().find("passed 1 bytes"), std::string::npos) << recorder.Error();
  const record::RecorderStats stats = recorder.Stats();
  ASSERT_GT(stats.trades, 0);
  EXPECT_EQ(Count("trades"), "0");

  // The queue it names holds the committed rounds; sent later, they are all there.
  std::vector<std::filesystem::path> queues;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "tenlevel")) {
    queues.push_back(entry.path());
  }
  ASSERT_EQ(queues.size(), 1u);
  EXPECT_NE(recorder.Error().find(queues[0].string()), std::string::npos) << recorder.Error();
  Record({"--send-queue", queues[0].string(), "--db", Store()});
  EXPECT_EQ(Count("trades"), std::to_string(stats.trades));
  EXPECT_EQ(Count("rounds"), std::to_string(stats.rounds));
  EXPECT_FALSE(std::filesystem::exists(queues[0]));
}

TEST_F(ClickHouseStore, QueuesLeftBehindAreSentByTheNextRecorderButNotThoseInUse) {
  StartService(true);
  // A database that is not there yet: the recorders make it.
  const std::string made = database_ + "_made";
  const std::string storeUrl = server_->StoreUrl(made);
  const std::filesystem::path folder = dir_ / "tenlevel";
  std::filesystem::create_directories(folder);
  std::string error;

  // A recorder killed between a round's commit and its send leaves the round in flight, and the
  // round before it too while that round's own row waits to go with the next ones.
  const std::string dead = (folder / "queue-dead-1.sqlite").string();
  const std::string trades = "SELECT count() FROM " + made + ".trades FINAL";
  const std::string rounds = "SELECT count() FROM " + made + ".rounds FINAL";
  {
    auto store = record::RecordStore::Open(dead, {}, error);
    ASSERT_TRUE(store) << error;
    auto queue = record::ClickHouseQueue::Open(
        dead, record::ClickHouseClient(*record::ParseClickHouseUrl(storeUrl, error), {}), "dead-1",
        {}, error);
    ASSERT_TRUE(queue) << error;
    store->SetListener(queue.get());
    for (int round = 0; round < 2; ++round) {
      record::PolledReply reply{"ticks", 0, "2026-12-14 10:00:0" + std::to_string(round) + ".000",
                                "not a tick reply"};
      const std::string first = std::to_string(2 * round + 1);
      const std::string second = std::to_string(2 * round + 2);
      reply.trades = {{second, "09:30:03.000", "10.01", 200, 2000, "1", "2", "2"},
                      {first, "09:30:00.000", "10.00", 100, 1000, "1", "2", "1"}};
      ASSERT_TRUE(store->BeginRound());
      ASSERT_EQ(store->Store({"600010", "2026-12-14", {reply}}), 2);
      ASSERT_TRUE(
          store->CommitRound({"2026-12-14 10:00:00.000", "2026-12-14 10:00:01.000", 1, 2, 0}));
      if (round == 0) {
        ASSERT_TRUE(queue->SendRound()) << queue->Error();
      }
    }
    store->SetListener(nullptr);
  }
  ASSERT_EQ(server_->Answer(trades), "2");
  ASSERT_EQ(server_->Answer(rounds), "0");
  // Another recorder's queue, in use while the next one starts.
  const std::string live = (folder / "queue-live-2.sqlite").string();
  ASSERT_TRUE(record::RecordStore::Open(live, {}, error)) << error;
  std::unique_ptr<record::QueueLock> inUse = record::QueueLock::Take(live, error);
  ASSERT_TRUE(inUse) << error;
  // A file of the queues' name that is no recording: named, never removed.
  const std::string other = (folder / "queue-other-3.sqlite").string();
  std::ofstream(other) << "not a recording\n";

  record::RecorderOptions options;
  options.codes = {"600010"};
  options.dbPath = storeUrl;
  options.settings = settings_;
  record::Recorder recorder(options);
  ASSERT_TRUE(recorder.Start(error)) << error;
  // Sent before the recorder's first round: the killed recorder's trades, raw replies and rounds.
  EXPECT_EQ(server_->Answer(trades), "4");
  EXPECT_EQ(server_->Answer("SELECT count() FROM " + made + ".replies FINAL"), "2");
  EXPECT_EQ(server_->Answer(rounds), "2");
  recorder.Stop();
  recorder.Wait();
  const std::vector<std::string>& notes = recorder.StartNotes();
  ASSERT_EQ(notes.size(), 2u);
  const bool deadFirst = notes[0].find(dead) != std::string::npos;
  // Its four trades (which of them the server had is not known), the raw reply not sent, the clock
  // offset and the two rounds.
  EXPECT_TRUE(notes[deadFirst ? 0 : 1].starts_with("sent 8 rows of " + dead)) << notes[0];
  EXPECT_TRUE(notes[deadFirst ? 1 : 0].starts_with(other + ": not a recorder's queue"));
  EXPECT_NE(notes[deadFirst ? 1 : 0].find("--send-queue " + other), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_EQ(
      server_->Answer("SELECT count() FROM " + made + ".trades FINAL WHERE recorder = 'dead-1'"),
      "4");
}

TEST_F(ClickHouseStore, AQueueOfTheEarlierLayoutIsSentWhole) {
  // A queue of the earlier version: a recording of schema version 2 whose rows a trigger noted in
  // an outbox table of their own.
  const std::string path = (dir_ / "queue-earlier-1.sqlite").string();
  std::string error;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string rows =
        std::string(record::kSchemaV2Sql) +
        "INSERT INTO meta VALUES('schema_version', '2');"
        "CREATE TABLE outbox_trades(id INTEGER PRIMARY KEY, code);"
        "CREATE TRIGGER queue_trades AFTER INSERT ON trades BEGIN "
        "INSERT INTO outbox_trades(code) VALUES(NEW.code); END;"
        "INSERT INTO trades VALUES('600010', '2026-12-14', 34200000, 1, 10000, 100, 1000, 1, 2, 1),"
        "('600010', '2026-12-14', 34203000, 2, 10010, 200, 2000, 1, 2, 2);"
        "INSERT INTO replies VALUES('600010', 'ticks', NULL, '2026-12-14 10:00:00.000', x'00');"
        "INSERT INTO clock_offsets VALUES('2026-12-14', 1500);"
        "INSERT INTO rounds(started_at, finished_at, codes, trades, failures) VALUES("
        "'2026-12-14 10:00:00.000', '2026-12-14 10:00:01.000', 1, 2, 0);";
    ASSERT_EQ(sqlite3_exec(db, rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  long long sent = 0;
  ASSERT_TRUE(record::SendQueueFile(
      path, record::ClickHouseClient(*record::ParseClickHouseUrl(Store(), error), {}), sent, error))
      << error;
  EXPECT_EQ(sent, 5);  // two trades, the raw reply, the clock offset and the round
  EXPECT_EQ(Count("trades"), "2");
  EXPECT_EQ(Count("rounds"), "1");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ClickHouseStore, ADayCopiedOutOfTheStoreReplaysAsTheSqliteRecording) {
  StartService(true);
  const std::string file = (dir_ / "day.sqlite").string();
  std::thread toFile([&] {
    Record({"--codes", codesFile_, "--db", file, "--interval", "1", "--seconds", "1"});
  });
  Record({"--codes", codesFile_, "--db", Store(), "--interval", "1", "--seconds", "1"});
  toFile.join();

  std::string error;
  std::unique_ptr<Recording> fromFile = OpenRecordingSource(file, "", settings_, error);
  ASSERT_TRUE(fromFile) << error;
  std::unique_ptr<Recording> fromStore = OpenRecordingSource(Store(), "", settings_, error);
  ASSERT_TRUE(fromStore) << error;
  ASSERT_EQ(fromStore->Day(), fromFile->Day());
  // At speed 0, late in the day: every book and trade of both recordings has arrived.
  ReplayOptions options;
  options.startMs = 15 * 3600 * 1000;
  options.speed = 0;
  ReplayResponder fileReplay(std::move(fromFile), options);
  ReplayResponder storeReplay(std::move(fromStore), options);
  for (const std::string& code : TwentyCodes()) {
    for (const char* query : {"&two=", "&zb="}) {
      const std::string body = query + code + "&key=" + kKey;
      SCOPED_TRACE(body);
      const SimReply expected = fileReplay.AnswerData(kKey, body);
      const SimReply got = storeReplay.AnswerData(kKey, body);
      EXPECT_EQ(got.status, expected.status);
      EXPECT_EQ(got.body, expected.body);
    }
    const std::string page = "&zb=" + code + "&page=2&key=" + kKey;
    EXPECT_EQ(storeReplay.AnswerData(kKey, page).body, fileReplay.AnswerData(kKey, page).body);
  }
  EXPECT_EQ(storeReplay.AnswerQuotes("sh600010"), fileReplay.AnswerQuotes("sh600010"));
}

}  // namespace
}  // namespace tenlevel
