#include "record/record_store.h"

#include <sqlite3.h>

#include <filesystem>

#include "record/schema.h"

namespace tenlevel::record {
namespace {

// A writer that finds the database locked by another (a second recorder) waits this long.
constexpr int kBusyMilliseconds = 5000;

constexpr const char* kInsertTrade =
    "INSERT OR IGNORE INTO trades(code, day, time, price, volume, amount, size_figure, direction, "
    "field1, field6, field7) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
// Every column of the UNIQUE key, in its order, so the lookup is one search of its index.
constexpr const char* kFindTrade =
    "SELECT 1 FROM trades WHERE code = ?1 AND day = ?2 AND time = ?3 AND field1 = ?4 AND "
    "price = ?5 AND volume = ?6 AND size_figure = ?7 AND field6 = ?8 AND field7 = ?9 AND "
    "direction = ?10";
constexpr const char* kInsertReply =
    "INSERT INTO replies(code, query, page, received_at, body) VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* kInsertBook = "INSERT INTO books(code, received_at, body) VALUES(?1, ?2, ?3)";
constexpr const char* kInsertRound =
    "INSERT INTO rounds(started_at, finished_at, codes, trades, failures) "
    "VALUES(?1, ?2, ?3, ?4, ?5)";

// Bound without a copy: every statement is stepped and reset (Reset below) while the bound text
// is still alive.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void BindBlob(sqlite3_stmt* statement, int index, std::string_view bytes) {
  sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

// Resets a statement when it goes out of scope, so no statement keeps a read open.
struct Reset {
  sqlite3_stmt* statement;
  ~Reset() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

}  // namespace

std::unique_ptr<RecordStore> RecordStore::Open(const std::string& path, std::string& error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    error = "is a directory";
    return nullptr;
  }
  std::unique_ptr<RecordStore> store(new RecordStore);
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &store->db_, flags, nullptr) != SQLITE_OK) {
    error = store->db_ != nullptr ? sqlite3_errmsg(store->db_) : "out of memory";
    return nullptr;
  }
  sqlite3_extended_result_codes(store->db_, 1);
  sqlite3_busy_timeout(store->db_, kBusyMilliseconds);
  // WAL: a reader (a replay) never blocks the recorder, and a killed recorder leaves the last
  // committed round intact. NORMAL syncs at checkpoints only: a process killed at any moment
  // loses nothing committed; only a power cut may lose the last rounds, never the file's
  // integrity.
  // The tables are made in one write transaction, so a recorder killed meanwhile leaves all of
  // them or none, and a read-only file fails here, not in the first round.
  bool ok = store->Exec("PRAGMA journal_mode=WAL") && store->Exec("PRAGMA synchronous=NORMAL") &&
            store->Exec("BEGIN IMMEDIATE") && store->Exec(kSchemaSql) && store->Exec("COMMIT") &&
            store->Prepare();
  if (!ok && !sqlite3_get_autocommit(store->db_)) {
    sqlite3_exec(store->db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (ok) {
    sqlite3_stmt* mode = nullptr;
    sqlite3_prepare_v2(store->db_, "PRAGMA journal_mode", -1, &mode, nullptr);
    const bool wal =
        mode != nullptr && sqlite3_step(mode) == SQLITE_ROW &&
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))) == "wal";
    sqlite3_finalize(mode);
    if (!wal) store->error_ = "the database cannot use write-ahead logging";
  }
  if (store->error_) {
    error = *store->error_;
    return nullptr;
  }
  return store;
}

RecordStore::~RecordStore() {
  if (inRound_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  for (sqlite3_stmt* statement :
       {insertTrade_, findTrade_, insertReply_, insertBook_, insertRound_}) {
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(db_);
}

bool RecordStore::Fail() {
  if (!error_) error_ = sqlite3_errmsg(db_);
  return false;
}

bool RecordStore::Exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail();
}

bool RecordStore::Prepare() {
  const std::pair<const char*, sqlite3_stmt**> statements[] = {
      {kInsertTrade, &insertTrade_}, {kFindTrade, &findTrade_},     {kInsertReply, &insertReply_},
      {kInsertBook, &insertBook_},   {kInsertRound, &insertRound_},
  };
  for (const auto& [sql, statement] : statements) {
    if (sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) != SQLITE_OK) return Fail();
  }
  return true;
}

bool RecordStore::BeginRound() {
  std::lock_guard lock(mutex_);
  if (error_ || inRound_) return false;
  inRound_ = Exec("BEGIN IMMEDIATE");
  return inRound_;
}

bool RecordStore::CommitRound(const RoundRow& row) {
  std::lock_guard lock(mutex_);
  if (!inRound_) return false;
  bool ok = !error_;
  if (ok) {
    Reset reset{insertRound_};
    BindText(insertRound_, 1, row.startedAt);
    BindText(insertRound_, 2, row.finishedAt);
    sqlite3_bind_int(insertRound_, 3, row.codes);
    sqlite3_bind_int64(insertRound_, 4, row.trades);
    sqlite3_bind_int(insertRound_, 5, row.failures);
    ok = sqlite3_step(insertRound_) == SQLITE_DONE || Fail();
  }
  ok = ok && Exec("COMMIT");
  // A failed COMMIT may leave the transaction open; it is rolled back, as after any error.
  if (!ok && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  inRound_ = false;
  return ok;
}

bool RecordStore::IsStored(std::string_view code, std::string_view day,
                           const RecordedTrade& trade) {
  std::lock_guard lock(mutex_);
  if (error_) return false;
  Reset reset{findTrade_};
  BindText(findTrade_, 1, code);
  BindText(findTrade_, 2, day);
  BindText(findTrade_, 3, trade.time);
  BindText(findTrade_, 4, trade.field1);
  BindText(findTrade_, 5, trade.price);
  sqlite3_bind_int64(findTrade_, 6, trade.volume);
  sqlite3_bind_int64(findTrade_, 7, trade.sizeFigure);
  BindText(findTrade_, 8, trade.field6);
  BindText(findTrade_, 9, trade.field7);
  BindText(findTrade_, 10, trade.direction);
  const int step = sqlite3_step(findTrade_);
  if (step != SQLITE_ROW && step != SQLITE_DONE) return Fail();
  return step == SQLITE_ROW;
}

bool RecordStore::InsertTrade(std::string_view code, std::string_view day,
                              const RecordedTrade& trade, bool& added) {
  Reset reset{insertTrade_};
  BindText(insertTrade_, 1, code);
  BindText(insertTrade_, 2, day);
  BindText(insertTrade_, 3, trade.time);
  BindText(insertTrade_, 4, trade.price);
  sqlite3_bind_int64(insertTrade_, 5, trade.volume);
  sqlite3_bind_double(insertTrade_, 6, trade.Amount());
  sqlite3_bind_int64(insertTrade_, 7, trade.sizeFigure);
  BindText(insertTrade_, 8, trade.direction);
  BindText(insertTrade_, 9, trade.field1);
  BindText(insertTrade_, 10, trade.field6);
  BindText(insertTrade_, 11, trade.field7);
  if (sqlite3_step(insertTrade_) != SQLITE_DONE) return Fail();
  added = sqlite3_changes(db_) > 0;
  return true;
}

bool RecordStore::InsertReply(std::string_view code, const PolledReply& reply) {
  Reset reset{insertReply_};
  BindText(insertReply_, 1, code);
  BindText(insertReply_, 2, reply.query);
  if (reply.page > 0) sqlite3_bind_int(insertReply_, 3, reply.page);
  BindText(insertReply_, 4, reply.receivedAt);
  BindBlob(insertReply_, 5, reply.body);
  return sqlite3_step(insertReply_) == SQLITE_DONE || Fail();
}

bool RecordStore::InsertBook(std::string_view code, const PolledBook& book) {
  Reset reset{insertBook_};
  BindText(insertBook_, 1, code);
  BindText(insertBook_, 2, book.receivedAt);
  BindBlob(insertBook_, 3, book.body);
  return sqlite3_step(insertBook_) == SQLITE_DONE || Fail();
}

long long RecordStore::Store(const CodePoll& poll) {
  std::lock_guard lock(mutex_);
  if (error_ || !inRound_) return -1;
  long long added = 0;
  // Oldest first: the last page first, each reply's records from its end, so rowids follow time.
  for (auto reply = poll.replies.rbegin(); reply != poll.replies.rend(); ++reply) {
    long long fromReply = 0;
    for (auto trade = reply->trades.rbegin(); trade != reply->trades.rend(); ++trade) {
      bool isNew = false;
      if (!InsertTrade(poll.code, poll.day, *trade, isNew)) return -1;
      fromReply += isNew ? 1 : 0;
    }
    added += fromReply;
    if ((reply->keep || fromReply > 0) && !InsertReply(poll.code, *reply)) return -1;
  }
  for (const PolledBook& book : poll.books) {
    if (!InsertBook(poll.code, book)) return -1;
  }
  return added;
}

std::optional<std::string> RecordStore::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace tenlevel::record
