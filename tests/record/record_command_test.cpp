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

#include "cli/cli.h"
#include "record/schema.h"

namespace tenlevel {
namespace {

class RecordCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("record_command_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    codes_ = (dir_ / "codes.txt").string();
    std::ofstream(codes_) << "600123\n";
    // A service that refuses every connection: the database fails before any request.
    settings_.serviceUrl = "http://127.0.0.1:9/";
  }
  void TearDown() override {
    std::filesystem::permissions(dir_ / "readonly.sqlite", std::filesystem::perms::owner_all,
                                 ignored_);
    std::filesystem::remove_all(dir_);
  }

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
  std::error_code ignored_;
};

TEST_F(RecordCommand, ADatabaseThatCannotBeWrittenIsNamedAndExitsOne) {
  const std::string readonly = (dir_ / "readonly.sqlite").string();
  std::ofstream(readonly).close();
  chmod(readonly.c_str(), 0444);
  struct Case {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {dir_.string(), "is a directory"},
      {(dir_ / "missing" / "day.sqlite").string(), "unable to open database file"},
  };
  if (geteuid() != 0) cases.push_back({readonly, "readonly database"});  // root writes anyway
  if (std::filesystem::exists("/dev/full")) cases.push_back({"/dev/full", "disk is full"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Run({"--codes", codes_, "--db", c.path, "--seconds", "5"}), 1);
    const std::string err = err_.str();
    EXPECT_EQ(err.rfind("tenlevel-cli: record: " + c.path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_NE(out_.str().find("0 trades stored"), std::string::npos) << out_.str();
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes a SQLite file at `path` with `sql` run in it (no WAL: the file alone is the database).
void MakeDatabase(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(RecordCommand, AFileThatIsNoRecordingOfItsOwnVersionIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* name;
    const char* sql;  // nullptr: the text below, not SQLite
    const char* says;
  };
  // The version-1 tables with another trades key: another application's, whatever its names.
  std::string otherKey = record::kSchemaV1Sql;
  otherKey.replace(otherKey.find("UNIQUE(code, day, time, "), 24, "UNIQUE(code, day, ");
  const Case cases[] = {
      {"version 1", record::kSchemaV1Sql, "tenlevel-cli record --upgrade "},
      {"another key", otherKey.c_str(), "not a tenlevel recording"},
      {"another application", "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);",
       "not a tenlevel recording"},
      {"a later version",
       "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT); "
       "INSERT INTO meta VALUES('schema_version', '3');",
       "schema version 3"},
      {"not SQLite", nullptr, "not a tenlevel recording"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / (std::string(c.name) + ".sqlite")).string();
    if (c.sql != nullptr) {
      ASSERT_NO_FATAL_FAILURE(MakeDatabase(path, c.sql));
    } else {
      std::ofstream(path) << "code,price\n600123,10.00\n";
    }
    const std::string before = FileBytes(path);
    EXPECT_EQ(Run({"--codes", codes_, "--db", path, "--seconds", "5"}), 1);
    const std::string err = err_.str();
    EXPECT_EQ(err.rfind("tenlevel-cli: record: " + path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
}

TEST_F(RecordCommand, UnusableArgumentsExitTwo) {
  const std::string db = (dir_ / "day.sqlite").string();
  std::ofstream(dir_ / "bad.txt") << "600123\n60012x\n";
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
    EXPECT_EQ(Run(args), 2) << args.back();
    EXPECT_EQ(err_.str().rfind("tenlevel-cli: record: ", 0), 0u) << err_.str();
  }
  EXPECT_FALSE(std::filesystem::exists(db));
}

}  // namespace
}  // namespace tenlevel
