// The SQLite wrapper under the recorder and the replay: every failing call comes back as a value
// with SQLite's code and words, and a statement that failed is ready for its next use.

#include "record/sqlite_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tenlevel::record {
namespace {

// Fixture giving each test a fresh database file in its own temporary directory, holding table t
// with a UNIQUE k and the single row (1, 'a').
class SqliteDb : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer
    // ending in exactly those six characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "tenlevel-sql-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/t.sqlite";
    db_ = OpenOrFail(path_, SqlAccess::kReadWriteCreate);
    ASSERT_TRUE(db_);
    ASSERT_TRUE(
        db_->Exec("CREATE TABLE t(k INTEGER UNIQUE, v TEXT); INSERT INTO t VALUES(1, 'a')").Ok());
  }
  void TearDown() override {
    // The database is closed before its directory is removed.
    db_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Uses EXPECT, not ASSERT, because gtest's ASSERT macros only compile in functions returning
  // void; callers that need the database must still check it for null themselves.
  static std::unique_ptr<SqlDatabase> OpenOrFail(const std::string& path, SqlAccess access) {
    SqlStatus status;
    std::unique_ptr<SqlDatabase> db = SqlDatabase::Open(path, access, status);
    EXPECT_TRUE(db) << status.Message();
    return db;
  }

  std::string dir_;
  std::string path_;
  std::unique_ptr<SqlDatabase> db_;
};

TEST_F(SqliteDb, EveryFailureComesBackWithSqlitesCodeAndWords) {
  struct Case {
    const char* name;
    std::function<SqlStatus()> call;
    int code;
    const char* words;
  };
  // Each case makes one call that must fail, returning its status; the loop below checks the code
  // and looks for SQLite's words in the message.
  const Case cases[] = {
      {"bad SQL",
       [this] {
         SqlStatement statement;
         return db_->Prepare("SELEC k FROM t", statement);
       },
       SQLITE_ERROR, "syntax error"},
      {"a table that is not there",
       [this] {
         SqlStatement statement;
         return db_->Prepare("SELECT k FROM trades", statement);
       },
       SQLITE_ERROR, "no such table: trades"},
      {"a statement run at once", [this] { return db_->Exec("DROP TABLE trades"); }, SQLITE_ERROR,
       "no such table: trades"},
      {"a write on a read-only database",
       [this] {
         // Opened on the same file as db_, so the table exists and only the write itself is
         // refused.
         std::unique_ptr<SqlDatabase> reader = OpenOrFail(path_, SqlAccess::kReadOnly);
         SqlStatement insert;
         SqlStatus status = reader->Prepare("INSERT INTO t VALUES(?1, ?2)", insert);
         if (status.Ok()) status = insert.Bind(2, "b");
         return status.Ok() ? insert.Step() : status;
       },
       SQLITE_READONLY, "attempt to write a readonly database"},
      {"a constraint",
       [this] {
         SqlStatement insert;
         // Bind fills the parameters in order: Bind(1, "again") gives k = 1, which collides with
         // the fixture's row, and the expected code is the extended SQLITE_CONSTRAINT_UNIQUE, not
         // plain SQLITE_CONSTRAINT.
         SqlStatus status = db_->Prepare("INSERT INTO t VALUES(?1, ?2)", insert);
         if (status.Ok()) status = insert.Bind(1, "again");
         return status.Ok() ? insert.Step() : status;
       },
       SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.k"},
      {"more values than parameters",
       [this] {
         SqlStatement insert;
         SqlStatus status = db_->Prepare("INSERT INTO t VALUES(?1, ?2)", insert);
         // Three values for two parameters: the 7 has no ?3 to go to, so binding fails with
         // SQLITE_RANGE.
         return status.Ok() ? insert.Bind(3, "c", 7) : status;
       },
       SQLITE_RANGE, "column index out of range"},
      {"a new use while a read is open",
       [this] {
         SqlStatement select;
         SqlStatus status = db_->Prepare("SELECT v FROM t WHERE k >= ?1", select);
         if (status.Ok()) status = select.Bind(0);
         if (status.Ok()) status = select.Step();
         // Bind(0) lets k = 1 match k >= 0, so the first Step leaves a row open; binding again
         // while it is open must fail with SQLITE_MISUSE, and a missing row returns
         // SQLITE_INTERNAL so that the case fails visibly.
         return status.Row() ? select.Bind(1) : SqlStatus(SQLITE_INTERNAL, "no row");
       },
       SQLITE_MISUSE, "misuse"},
      {"a file that is not there, read-only",
       [this] {
         SqlStatus status;
         // The read-only open must fail and must not create the file; this is checked after the
         // loop.
         EXPECT_FALSE(SqlDatabase::Open(dir_ + "/missing.sqlite", SqlAccess::kReadOnly, status));
         return status;
       },
       SQLITE_CANTOPEN, "unable to open database file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SqlStatus status = c.call();
    EXPECT_FALSE(status.Ok());
    EXPECT_EQ(status.Code(), c.code) << status.Message();
    // A substring match, since the message may carry more than SQLite's own words.
    EXPECT_NE(status.Message().find(c.words), std::string::npos) << status.Message();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing.sqlite"));
}

TEST_F(SqliteDb, AStatementIsReadyForItsNextUseAfterAFailureOrAnEarlyStop) {
  SqlStatement insert;
  ASSERT_TRUE(db_->Prepare("INSERT INTO t VALUES(?1, ?2)", insert).Ok());
  ASSERT_TRUE(insert.Bind(1, "again").Ok());
  ASSERT_EQ(insert.Step().Code(), SQLITE_CONSTRAINT_UNIQUE);
  // The failed step reset the statement: it binds and runs again.
  ASSERT_TRUE(insert.Bind(2, "b").Ok());
  EXPECT_TRUE(insert.Step().Ok());
  // The last statement, the insert of (2, 'b'), changed exactly one row.
  EXPECT_EQ(db_->Changes(), 1);

  // A read stopped at its first row holds the database until Reset; then a writer gets in.
  SqlStatement select;
  ASSERT_TRUE(db_->Prepare("SELECT v FROM t ORDER BY k", select).Ok());
  ASSERT_TRUE(select.Step().Row());
  EXPECT_EQ(select.ColumnText(0), "a");
  ASSERT_TRUE(select.Reset().Ok());
  // A second connection on the same file; its delete removes the (2, 'b') row inserted above.
  std::unique_ptr<SqlDatabase> writer = OpenOrFail(path_, SqlAccess::kReadWriteCreate);
  ASSERT_TRUE(writer);
  EXPECT_TRUE(writer->Exec("DELETE FROM t WHERE k = 2").Ok());

  // An empty optional binds NULL; text and blob bytes are kept whole.
  const std::string bytes("x\0y", 3);
  // The insert is used a third time: an empty optional makes k NULL, and the blob carries all
  // three bytes, the embedded zero included.
  ASSERT_TRUE(insert.Bind(std::optional<int64_t>(), SqlBlob{bytes}).Ok());
  ASSERT_TRUE(insert.Step().Ok());
  // select is prepared again in place, over its earlier statement.
  ASSERT_TRUE(db_->Prepare("SELECT k IS NULL, v FROM t WHERE k IS NULL", select).Ok());
  ASSERT_TRUE(select.Step().Row());
  EXPECT_EQ(select.ColumnInt64(0), 1);
  // All three bytes come back, so the length comes from SQLite rather than from a terminating
  // zero.
  EXPECT_EQ(select.ColumnText(1), bytes);
  // Only one row has a NULL k, so this step ends the read: Ok() is true for a finished statement,
  // not only for a row.
  EXPECT_TRUE(select.Step().Ok());
}

}  // namespace
}  // namespace tenlevel::record
