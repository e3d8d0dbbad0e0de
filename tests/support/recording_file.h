/*
 * Creates a fresh temporary directory holding day.sqlite, opens it and applies the version-1
 * schema, so a test can fill the books, trades and replies tables and hand Path() to the code
 * under test. Each Add method prepares one INSERT, binds its values and steps it once, with any
 * SQLite failure reported through gtest. The destructor closes the database and deletes the whole
 * directory.
 */
#pragma once
// A market recording of schema version 1 (record/schema.h) written directly with SQL, in a
// fresh temporary directory, for the replay's tests. Header-only: only test programs that link
// the simulator (and so SQLite) include it.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "record/schema.h"

namespace tenlevel {

class RecordingFile {
 public:
  RecordingFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tenlevel-rec-XXXXXX").string();
    // When mkdtemp fails, dir_ keeps its default, so the database path points into a directory
    // that was not created; the EXPECT below reports the open's result.
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    path_ = dir_ + "/day.sqlite";
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
    // WAL mode may add -wal and -shm files beside day.sqlite; the directory removal in the
    // destructor takes them too.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=OFF");  // a test file need not survive a power cut
    Exec(record::kSchemaV1Sql);
  }
  ~RecordingFile() {
    sqlite3_close(db_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Dir() const { return dir_; }
  sqlite3* Db() { return db_; }

  // sqlite3_exec runs every statement in the string, which is how the whole schema script is
  // applied; message is freed whether or not SQLite set it.
  void Exec(const char* sql) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
  }

  // The body goes in as a BLOB (third value), code and time as text.
  void AddBook(std::string_view code, std::string_view receivedAt, std::string_view body) {
    Insert("INSERT INTO books(code, received_at, body) VALUES(?1, ?2, ?3)",
           {code, receivedAt, body}, 3);
  }

  // A trade as the simulator sends it: "id|time|price|volume|sizeFigure|field6|field7|direction".
  void AddTrade(std::string_view code, std::string_view day, std::string_view record) {
    std::vector<std::string> f;
    size_t start = 0;
    // Running while start is at most the size keeps empty fields, so "a||b|" gives four fields
    // with the last empty.
    while (start <= record.size()) {
      const size_t end = std::min(record.find('|', start), record.size());
      f.emplace_back(record.substr(start, end - start));
      start = end + 1;
    }
    // ASSERT returns from this method at once, so a record without exactly eight fields adds no
    // row.
    ASSERT_EQ(f.size(), 8u) << record;
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_,
                                 "INSERT INTO trades(code, day, time, price, volume, amount, "
                                 "size_figure, direction, field1, field6, field7) "
                                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    // std::stoll and std::stod throw on non-numeric fields. For "7|09:30:00|10.5|200|1|x|y|B" the
    // amount is 10.5 × 200 = 2100, while the price is bound as the text "10.5".
    const int64_t volume = std::stoll(f[3]);
    Bind(statement, 1, code);
    Bind(statement, 2, day);
    Bind(statement, 3, f[1]);
    Bind(statement, 4, f[2]);
    sqlite3_bind_int64(statement, 5, volume);
    sqlite3_bind_double(statement, 6, std::stod(f[2]) * static_cast<double>(volume));
    sqlite3_bind_int64(statement, 7, std::stoll(f[4]));
    // The record's last field goes to direction and its first to field1, out of record order.
    Bind(statement, 8, f[7]);
    Bind(statement, 9, f[0]);
    Bind(statement, 10, f[5]);
    Bind(statement, 11, f[6]);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
  }

  // A reply of `query` ("ticks", "page" or "ten"); `page` 0 stores no page number.
  void AddReply(std::string_view code, std::string_view query, std::string_view receivedAt,
                std::string_view body, int page = 0) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_,
                                 "INSERT INTO replies(code, query, page, received_at, body) "
                                 "VALUES(?1, ?2, ?3, ?4, ?5)",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    Bind(statement, 1, code);
    Bind(statement, 2, query);
    // SQLite treats an unbound parameter as NULL, so a page of 0 or less leaves the column NULL.
    if (page > 0) sqlite3_bind_int(statement, 3, page);
    Bind(statement, 4, receivedAt);
    sqlite3_bind_blob(statement, 5, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
  }

 private:
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the views need not outlive the call.
  static void Bind(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }

  // Binds the values in order, the one at `blobIndex` as a BLOB.
  void Insert(const char* sql, std::initializer_list<std::string_view> values, int blobIndex) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK);
    int index = 1;
    for (std::string_view value : values) {
      if (index == blobIndex) {
        sqlite3_bind_blob(statement, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
      } else {
        Bind(statement, index, value);
      }
      ++index;
    }
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
  }

  // Left as is when mkdtemp fails; the destructor then calls remove_all on it with errors ignored.
  std::string dir_ = "/nonexistent";
  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace tenlevel
