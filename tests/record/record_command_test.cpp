// tenlevel-cli record: a database that cannot be written, or a file that is no recording of its
// own schema version, stops it with the file named and exit 1 (the file left byte for byte as it
// was); unusable arguments exit 2. No request is sent in any case.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/cli.h"
#include "record/compressed.h"
#include "record/record_store.h"
#include "record/record_upgrade.h"
#include "record/recording_kind.h"
#include "record/schema.h"
#include "sim/recording.h"
#include "support/recording_file.h"

namespace tenlevel {
namespace {

// Each test gets a fresh directory named after the process id, holding a one-code list, and
// settings whose service port refuses connections. Run() drives the CLI's record subcommand and
// captures its output in out_ and err_.
class RecordCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid in the name keeps test processes that run at once apart; remove_all first clears
    // anything left by an earlier process with the same pid.
    dir_ = std::filesystem::temp_directory_path() / ("record_command_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    codes_ = (dir_ / "codes.txt").string();
    std::ofstream(codes_) << "600123\n";
    // A service that refuses every connection: the database fails before any request.
    settings_.serviceUrl = "http://127.0.0.1:9/";
  }
  void TearDown() override {
    // readonly.sqlite is made mode 0444 by one test, so owner permissions are given back before
    // removal; the error_code overload keeps tests that never made the file from throwing.
    std::filesystem::permissions(dir_ / "readonly.sqlite", std::filesystem::perms::owner_all,
                                 ignored_);
    std::filesystem::remove_all(dir_);
  }

  // Both streams are emptied first, so that each call's expectations see only that call's output;
  // "record" is put in front so that cases list only the subcommand's own arguments.
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    args.insert(args.begin(), "record");
    return RunCli(args, settings_, {}, out_, err_);
  }

  std::filesystem::path dir_;
  std::string codes_;
  Settings settings_;
  std::ostringstream out_;
  std::ostringstream err_;
  // Sink for the non-throwing permissions call in TearDown, whose error is not checked.
  std::error_code ignored_;
};

// Every case must exit 1 and name the path and SQLite's reason on stderr, while stdout still
// reports a summary with zero trades.
TEST_F(RecordCommand, ADatabaseThatCannotBeWrittenIsNamedAndExitsOne) {
  const std::string readonly = (dir_ / "readonly.sqlite").string();
  std::ofstream(readonly).close();
  // An empty file whose mode forbids writing: the readonly case below depends on it.
  chmod(readonly.c_str(), 0444);
  struct Case {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {dir_.string(), "is a directory"},
      {(dir_ / "missing" / "day.sqlite").string(), "unable to open database file"},
  };
  // Root ignores file modes, so the read-only case is only expected to fail for other users.
  if (geteuid() != 0) cases.push_back({readonly, "readonly database"});  // root writes anyway
  // Writes to /dev/full fail as if the disk were full; the case only runs where that device
  // exists.
  if (std::filesystem::exists("/dev/full")) cases.push_back({"/dev/full", "disk is full"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Run({"--codes", codes_, "--db", c.path, "--seconds", "5"}), 1);
    const std::string err = err_.str();
    // rfind with start 0 is a prefix test: the message must begin with program, subcommand and the
    // exact path.
    EXPECT_EQ(err.rfind("tenlevel-cli: record: " + c.path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_NE(out_.str().find("0 trades stored"), std::string::npos) << out_.str();
  }
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, which is
// what lets the "left as it was" comparisons catch a deleted file.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a SQLite file at `path` with `sql` run in it (no WAL: the file alone is the database).
void MakeDatabase(const std::string& path, const char* sql) {
  // ASSERT in a void helper only returns from the helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A recording another connection holds locked for a moment (a reader checkpointing as it closes)
// is waited for, not refused as no recording.
TEST_F(RecordCommand, ARecordingLockedForAMomentIsWaitedFor) {
  const std::string path = (dir_ / "locked.sqlite").string();
  std::string error;
  // Makes a current recording first, so the only obstacle the reader meets is the lock.
  ASSERT_TRUE(record::RecordStore::Open(path, {}, error)) << error;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // EXCLUSIVE locking mode plus an open exclusive transaction with a write keeps every other
  // connection out until this one lets go.
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                         "INSERT INTO meta VALUES('note', 'locked');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // In EXCLUSIVE locking mode the lock outlives COMMIT and only goes when the connection closes,
  // so the file stays locked for about 300 ms.
  std::thread release([db] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  });
  std::string reason;
  // ReadRecordingKind must wait out the lock and still report kCurrent; giving up at once would
  // report some other kind, with the reason shown.
  EXPECT_EQ(record::ReadRecordingKind(path, reason), record::RecordingKind::kCurrent) << reason;
  // Joined after the check, so the read overlaps the lock; the thread owns and closes the second
  // connection.
  release.join();
}

TEST_F(RecordCommand, AFileThatIsNoRecordingOfItsOwnVersionIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* name;
    const char* sql;  // nullptr: the text below, not SQLite
    const char* says;
  };
  // The version-1 tables with another trades key: another application's, whatever its names.
  std::string otherKey = record::kSchemaV1Sql;
  // 24 is the length of "UNIQUE(code, day, time, ", so time drops out of the trades key; if the
  // schema text lacks it, find gives npos and replace throws.
  otherKey.replace(otherKey.find("UNIQUE(code, day, time, "), 24, "UNIQUE(code, day, ");
  const Case cases[] = {
      {"version 1", record::kSchemaV1Sql, "tenlevel-cli record --upgrade "},
      {"another key", otherKey.c_str(), "not a tenlevel recording"},
      {"another application", "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);",
       "not a tenlevel recording"},
      {"a later version",
       "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT); "
       "INSERT INTO meta VALUES('schema_version', '4');",
       "schema version 4"},
      {"not SQLite", nullptr, "not a tenlevel recording"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file, named after the case, so one case's leftovers cannot affect the
    // next.
    const std::string path = (dir_ / (std::string(c.name) + ".sqlite")).string();
    if (c.sql != nullptr) {
      ASSERT_NO_FATAL_FAILURE(MakeDatabase(path, c.sql));
    } else {
      std::ofstream(path) << "code,price\n600123,10.00\n";
    }
    // Snapshot taken before the run; the command must leave every byte of the file as it found it.
    const std::string before = FileBytes(path);
    EXPECT_EQ(Run({"--codes", codes_, "--db", path, "--seconds", "5"}), 1);
    const std::string err = err_.str();
    EXPECT_EQ(err.rfind("tenlevel-cli: record: " + path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // Exactly one newline: the refusal is a single line and nothing else goes to stderr.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(FileBytes(path), before);
    // No -wal file may appear beside it, as one would if the refused file had been opened for
    // writing in WAL mode.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
}

// The texts of a one-column query on the database at `path`; a blob is unpacked from its zstd
// frame.
std::vector<std::string> Texts(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // Opened read-only so that reading the results cannot change the file under test; the open's
  // result is not checked.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* query = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &query, nullptr), SQLITE_OK) << sql;
  std::vector<std::string> texts;
  while (sqlite3_step(query) == SQLITE_ROW) {
    const char* bytes = static_cast<const char*>(sqlite3_column_blob(query, 0));
    // sqlite3_column_blob gives a null pointer for empty or NULL values, which becomes an empty
    // string here; the length comes after the pointer so both describe the same conversion.
    std::string text(bytes != nullptr ? bytes : "", sqlite3_column_bytes(query, 0));
    if (sqlite3_column_type(query, 0) == SQLITE_BLOB) {
      // A blob that does not decompress turns into a marker string, so the mismatch shows in the
      // expectation instead of as garbage.
      text = record::Decompress(text).value_or("<not zstd>");
    }
    texts.push_back(text);
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return texts;
}

TEST_F(RecordCommand, UpgradeConvertsAVersion1RecordingAndKeepsWhatDoesNotReadRaw) {
  const std::string path = (dir_ / "v1.sqlite").string();
  {
    RecordingFile v1;
    // Worked numbers: price 10.23 becomes 10230, and 09:30:01.500 becomes 9×3600000 + 30×60000 +
    // 1500 = 34201500 ms, as checked below.
    v1.AddTrade("600123", "2026-01-05", "7|09:30:01.500|10.23|500|5115|11|12|2");
    // A price with one decimal is not typed: the upgrade keeps its text as a 'trade' reply, which
    // gives the "1 kept raw" in the summary.
    v1.AddTrade("600123", "2026-01-05", "8|09:30:02.000|10.2|100|1020|13|14|1");  // one decimal
    v1.AddBook("600123", "2026-01-05 09:30:03.000",
               "600123,N,10.00,10.10,10.60,9.90,10.50,11.00,9.00|10.49/1,10.48/1,10.47/1,10.46/1,"
               "10.45/1,10.44/1,10.43/1,10.42/1,10.41/1,10.40/1[10.49/100]10.50/2,10.51/2,10.52/2,"
               "10.53/2,10.54/2,10.55/2,10.56/2,10.57/2,10.58/2,10.59/2");
    // A body that is not a book: only the first book is typed, and this one is kept among the
    // replies under the query 'ten' at 34206000.
    v1.AddBook("600123", "2026-01-05 09:30:06.000", "错误：代码无效");
    v1.AddReply("600123", "ticks", "2026-01-05 09:30:03.000",
                "7|09:30:01.500|10.23|500|5115|11|12|2");
    // The first ticks reply only repeats trade 7 and is dropped; this one is not a trade list and
    // is kept as 'ticks' at 34204000.
    v1.AddReply("600123", "ticks", "2026-01-05 09:30:04.000", "服务忙");
    // The checkpoint empties the WAL into the main file, so copying that one file copies the whole
    // recording.
    v1.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    std::filesystem::copy_file(v1.Path(), path);
  }
  EXPECT_EQ(Run({"--upgrade", path}), 0) << err_.str();
  EXPECT_NE(out_.str().find("upgraded " + path +
                            " to schema version 3: 1 trades typed (1 kept "
                            "raw), 1 books typed"),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(Texts(path, "SELECT value FROM meta WHERE key = 'schema_version'"),
            std::vector<std::string>{"3"});
  EXPECT_EQ(Texts(path, "SELECT price || '/' || time FROM trades"),
            std::vector<std::string>{"10230/34201500"});
  // What the typed tables do not hold, and only that, is kept; the reply the trade gives back
  // is not.
  EXPECT_EQ(Texts(path,
                  "SELECT query || ':' || received_day || ' ' || received_ms FROM replies "
                  "ORDER BY query, rowid"),
            (std::vector<std::string>{"ten:20260105 34206000", "ticks:20260105 34204000",
                                      "trade:20260105 0"}));
  EXPECT_EQ(Texts(path, "SELECT body FROM replies WHERE query = 'trade'"),
            std::vector<std::string>{"8|09:30:02.000|10.2|100|1020|13|14|1"});
  // 1500 is the gap between the 09:30:03.000 ticks reply (34203000) and trade 7's time (34201500).
  EXPECT_EQ(Texts(path, "SELECT offset_ms FROM clock_offsets"), std::vector<std::string>{"1500"});

  // A recording of this version, or anything else, is not converted and left as it was.
  const std::string before = FileBytes(path);
  // An upgrade on a file that is already version 3 exits 1, and the file stays byte for byte as it
  // was.
  EXPECT_EQ(Run({"--upgrade", path}), 1);
  EXPECT_NE(err_.str().find("already a recording of schema version 3"), std::string::npos)
      << err_.str();
  EXPECT_EQ(FileBytes(path), before);
  EXPECT_EQ(Run({"--upgrade", codes_}), 1);
  EXPECT_NE(err_.str().find("not a tenlevel recording"), std::string::npos) << err_.str();
  // --upgrade together with --db is an unusable combination, so the exit is 2.
  EXPECT_EQ(Run({"--upgrade", path, "--db", path}), 2);
}

// A version-2 books row: the name, and the price 10.00 yuan moved by `fen`; the ask side is empty
// past level 5.
std::string Version2Book(const char* receivedAt, const char* name, int fen) {
  // Prices are in thousandths of a yuan (10000 is 10.00), so one fen is 10; bid level n is 10490 +
  // 10×fen − 10n with volume n+1, and asks run upward from 10500 for five levels.
  std::string sql = std::string("INSERT INTO books(code, received_at, quote_time, day, ") +
                    record::kBookFigureColumns + ") VALUES('600123', '" + receivedAt +
                    "', '09:30:00', '2026-01-05', '" + name + "', 2, 10000, 10100, 10600, 9900, " +
                    std::to_string(10000 + 10 * fen) + ", 11000, 9000, 10490, 100";
  for (int level = 0; level < 10; ++level) {
    sql += ", " + std::to_string(10490 + 10 * fen - 10 * level) + ", " + std::to_string(level + 1);
  }
  for (int level = 0; level < 10; ++level) {
    // Asks past level 5 are written as price 0 and volume 0, the empty side that the distance
    // check below relies on.
    sql += level < 5 ? ", " + std::to_string(10500 + 10 * fen + 10 * level) + ", 2" : ", 0, 0";
  }
  return sql + ");";
}

TEST_F(RecordCommand, UpgradeConvertsAVersion2RecordingRowForRow) {
  const std::string path = (dir_ / "v2.sqlite").string();
  const std::string rows =
      std::string(record::kSchemaV2Sql) +
      "INSERT INTO meta VALUES('schema_version', '2'), ('service_url', 'http://svc/');"
      "INSERT INTO trades VALUES('600123', '2026-01-05', 34201500, 7, 10230, 500, 5115, 11, 12, "
      "2);"
      "INSERT INTO replies VALUES('600123', 'ticks', NULL, '2026-01-05 09:30:04.250', x'00');"
      "INSERT INTO clock_offsets VALUES('2026-01-05', 1500);"
      "INSERT INTO rounds(started_at, finished_at, codes, trades, failures) VALUES("
      "'2026-01-05 09:30:03.000', '2026-01-05 09:30:04.500', 1, 1, 0);" +
      Version2Book("2026-01-05 09:30:03.000", "N", 0) +
      Version2Book("2026-01-05 09:30:06.000", "M", 1) +
      Version2Book("2026-01-06 00:00:01.001", "M", -1);
  ASSERT_NO_FATAL_FAILURE(MakeDatabase(path, rows.c_str()));
  std::string figures = record::kBookFigureColumns;
  // Turns the column list into one '||'-joined expression, so each book's figures compare as a
  // single string before and after the upgrade.
  for (size_t at = 0; (at = figures.find(", ", at)) != std::string::npos;) {
    figures.replace(at, 2, " || '|' || ");
  }
  // Taken from the version-2 file, ordered by the received_at text, to compare against the
  // upgraded rows ordered by day and ms.
  const std::vector<std::string> books =
      Texts(path, ("SELECT " + figures + " FROM books ORDER BY received_at").c_str());

  // The replay reads it as it is, through a converted copy: the file stays as it was.
  const std::string unread = FileBytes(path);
  {
    std::string error;
    // Opening a version-2 recording for replay has to work without converting the file in place,
    // as the byte comparison below checks.
    std::unique_ptr<Recording> recording = Recording::Open(path, "", error);
    ASSERT_TRUE(recording) << error;
    EXPECT_EQ(recording->Day(), "2026-01-05");
    std::optional<std::string> book;
    // 09:30:02 on the market's clock arrived at 09:30:03.500: the first book, named N.
    ASSERT_TRUE(recording->BookAt("600123", 34202000, book));
    EXPECT_TRUE(book && book->starts_with("600123,N,10.00,")) << book.value_or("none");
  }
  EXPECT_EQ(FileBytes(path), unread);

  EXPECT_EQ(Run({"--upgrade", path}), 0) << err_.str();
  EXPECT_EQ(
      Texts(path, ("SELECT " + figures + " FROM books ORDER BY received_day, received_ms").c_str()),
      books);
  // received_at splits into day and ms, so 2026-01-06 00:00:01.001 gives 20260106 1001; quote_time
  // 09:30:00 gives 34200000, and day keeps the market's 20260105.
  EXPECT_EQ(Texts(path,
                  "SELECT received_day || ' ' || received_ms || ' ' || quote_time || ' ' || day "
                  "FROM book_rows ORDER BY received_day, received_ms"),
            (std::vector<std::string>{"20260105 34203000 34200000 20260105",
                                      "20260105 34206000 34200000 20260105",
                                      "20260106 1001 34200000 20260105"}));
  // The levels below the first are stored as distances; the name once per change.
  EXPECT_EQ(Texts(path,
                  "SELECT bid10_below || ' ' || ask5_above || ' ' || ask6_above FROM "
                  "book_rows LIMIT 1"),
            std::vector<std::string>{"90 40 -10500"});
  // The third book repeats M, so names holds two rows, one for each change.
  EXPECT_EQ(Texts(path, "SELECT name || ' ' || received_ms FROM names ORDER BY received_ms"),
            (std::vector<std::string>{"N 34203000", "M 34206000"}));
  for (const auto& [sql, expected] : std::vector<std::pair<const char*, std::string>>{
           {"SELECT day || ' ' || time FROM trades", "20260105 34201500"},
           {"SELECT received_day || ' ' || received_ms FROM replies", "20260105 34204250"},
           {"SELECT received_day || ' ' || offset_ms FROM clock_offsets", "20260105 1500"},
           {"SELECT started_ms || ' ' || finished_day || ' ' || finished_ms FROM rounds",
            "34203000 20260105 34204500"},
           {"SELECT value FROM meta WHERE key = 'service_url'", "http://svc/"},
           {"SELECT value FROM meta WHERE key = 'schema_version'", "3"},
       }) {
    EXPECT_EQ(Texts(path, sql), std::vector<std::string>{expected}) << sql;
  }

  // A conversion asked to stop ends as interrupted, and leaves the file as it was.
  const std::string stopped = (dir_ / "stopped.sqlite").string();
  ASSERT_NO_FATAL_FAILURE(MakeDatabase(stopped, rows.c_str()));
  const std::string unconverted = FileBytes(stopped);
  std::stop_source stop;
  // The stop is requested before the call, so the conversion has to notice it and undo everything
  // before returning.
  stop.request_stop();
  record::UpgradeReport report;
  std::string error;
  // The upgrade must report failure, set the error to "interrupted", and leave the file byte for
  // byte as it was.
  EXPECT_FALSE(record::UpgradeRecording(stopped, "test", report, error, stop.get_token()));
  EXPECT_EQ(error, "interrupted");
  EXPECT_EQ(FileBytes(stopped), unconverted);

  // A time the version-2 recorder never wrote is refused, and the file left as it was.
  const std::string odd = (dir_ / "odd.sqlite").string();
  // "yesterday" cannot be read as a date, so the conversion must refuse the whole file and not
  // write a partial result.
  ASSERT_NO_FATAL_FAILURE(MakeDatabase(
      odd, (std::string(record::kSchemaV2Sql) + "INSERT INTO meta VALUES('schema_version', '2');" +
            Version2Book("yesterday 09:30:03.000", "N", 0))
               .c_str()));
  const std::string before = FileBytes(odd);
  EXPECT_EQ(Run({"--upgrade", odd}), 1);
  EXPECT_NE(err_.str().find("does not read"), std::string::npos) << err_.str();
  EXPECT_EQ(FileBytes(odd), before);
}

TEST_F(RecordCommand, UnusableArgumentsExitTwo) {
  const std::string db = (dir_ / "day.sqlite").string();
  std::ofstream(dir_ / "bad.txt") << "600123\n60012x\n";
  // Each case breaks one rule: a missing --db or --codes, an interval, seconds, round budget or
  // worker count out of range or unreadable, a missing or malformed codes file, or an unknown
  // option.
  const std::vector<std::vector<std::string>> cases = {
      {"--codes", codes_},
      {"--db", db},
      {"--codes", codes_, "--db", db, "--interval", "0.5"},
      {"--codes", codes_, "--db", db, "--seconds", "0"},
      {"--codes", codes_, "--db", db, "--round-budget", "0.05"},
      {"--codes", codes_, "--db", db, "--round-budget", "x"},
      {"--codes", codes_, "--db", db, "--workers", "0"},
      {"--codes", codes_, "--db", db, "--workers", "65"},
      {"--codes", (dir_ / "none.txt").string(), "--db", db},
      {"--codes", (dir_ / "bad.txt").string(), "--db", db},
      {"--codes", codes_, "--db", db, "--what", "1"},
  };
  for (const auto& args : cases) {
    // args.back() names the offending value in a failure message.
    EXPECT_EQ(Run(args), 2) << args.back();
    EXPECT_EQ(err_.str().rfind("tenlevel-cli: record: ", 0), 0u) << err_.str();
  }
  // None of the cases creates the database, so every argument is checked before the file is
  // opened.
  EXPECT_FALSE(std::filesystem::exists(db));
}

}  // namespace
}  // namespace tenlevel
