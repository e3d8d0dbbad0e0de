/*
 * Wraps SQLite's C API. SqlDatabase::Open makes a connection in serialized mode with extended
 * result codes, and Prepare compiles SQL into an SqlStatement that owns its sqlite3_stmt through a
 * finalizing unique_ptr. The statement then binds values, steps and reads columns. Each call
 * passes its integer code to a Status helper, which keeps success codes without a message and
 * attaches the connection's latest error text to failures. That text must therefore be read before
 * another call on the same connection replaces it.
 */
#include "record/sqlite_db.h"

#include <sqlite3.h>

namespace tenlevel::record {

bool SqlStatus::Ok() const {
  // SQLITE_ROW and SQLITE_DONE are what sqlite3_step reports on success, so they count as success
  // just as SQLITE_OK does.
  return code_ == SQLITE_OK || code_ == SQLITE_ROW || code_ == SQLITE_DONE;
}

bool SqlStatus::Row() const { return code_ == SQLITE_ROW; }

void SqlStatement::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

SqlStatus SqlStatement::Status(int code) const {
  const SqlStatus status(code, "");
  if (status.Ok()) return status;
  // An empty statement has no connection to ask, so SQLite's generic text for the code stands in
  // for the message.
  if (!statement_) return SqlStatus(code, sqlite3_errstr(code));
  return SqlStatus(code, sqlite3_errmsg(sqlite3_db_handle(statement_.get())));
}

SqlStatus SqlStatement::ClearBindings() {
  if (!statement_) return Status(SQLITE_MISUSE);
  return Status(sqlite3_clear_bindings(statement_.get()));
}

SqlStatus SqlStatement::BindText(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so `text` need not outlive the call; the
  // 64-bit form takes the size_t length directly.
  return Status(sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(),
                                    SQLITE_TRANSIENT, SQLITE_UTF8));
}

SqlStatus SqlStatement::BindBlob(int index, std::string_view bytes) {
  return Status(
      sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

SqlStatus SqlStatement::BindInt64(int index, int64_t value) {
  return Status(sqlite3_bind_int64(statement_.get(), index, value));
}

SqlStatus SqlStatement::BindDouble(int index, double value) {
  return Status(sqlite3_bind_double(statement_.get(), index, value));
}

SqlStatus SqlStatement::BindNull(int index) {
  return Status(sqlite3_bind_null(statement_.get(), index));
}

SqlStatus SqlStatement::Step() {
  if (!statement_) return Status(SQLITE_MISUSE);
  const int code = sqlite3_step(statement_.get());
  // A row leaves the statement in use so its columns can be read; SQLITE_DONE or a failure ends
  // the use.
  if (code == SQLITE_ROW) return Status(code);
  // The message is taken before the reset, which would report the same failure again.
  SqlStatus status = Status(code);
  sqlite3_reset(statement_.get());
  return status;
}

SqlStatus SqlStatement::Reset() {
  if (!statement_) return Status(SQLITE_MISUSE);
  return Status(sqlite3_reset(statement_.get()));
}

std::string SqlStatement::ColumnText(int column) const {
  const void* data = sqlite3_column_blob(statement_.get(), column);
  const int size = sqlite3_column_bytes(statement_.get(), column);
  // The blob accessor returns the stored bytes without text conversion, and the size is read after
  // it; a NULL or zero-length value gives nullptr, read here as empty.
  return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
}

bool SqlStatement::ColumnIsNull(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

bool SqlStatement::ColumnIsInteger(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_INTEGER;
}

std::string_view SqlStatement::ColumnView(int column) const {
  const void* data = sqlite3_column_blob(statement_.get(), column);
  const int size = sqlite3_column_bytes(statement_.get(), column);
  return data == nullptr ? std::string_view()
                         : std::string_view(static_cast<const char*>(data), size);
}

int SqlStatement::ColumnCount() const { return sqlite3_column_count(statement_.get()); }

int64_t SqlStatement::ColumnInt64(int column) const {
  return sqlite3_column_int64(statement_.get(), column);
}

std::unique_ptr<SqlDatabase> SqlDatabase::Open(const std::string& path, SqlAccess access,
                                               SqlStatus& error) {
  // FULLMUTEX is what lets Interrupt come from another thread while this connection works.
  const int flags = (access == SqlAccess::kReadOnly ? SQLITE_OPEN_READONLY
                                                    : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_FULLMUTEX;
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // The handle stays null only when SQLite could not allocate one, so the failure is reported as
  // out of memory with the generic text.
  if (db == nullptr) {
    error = SqlStatus(SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM));
    return nullptr;
  }
  // Owned from here: a failed open still allocates a handle that must be closed.
  std::unique_ptr<SqlDatabase> database(new SqlDatabase(db));
  // The message is taken from the still-open handle before the unique_ptr closes it on return.
  const int status = code != SQLITE_OK ? code : sqlite3_extended_result_codes(db, 1);
  if (status != SQLITE_OK) {
    error = database->Status(status);
    return nullptr;
  }
  return database;
}

SqlDatabase::~SqlDatabase() { sqlite3_close_v2(db_); }

SqlStatus SqlDatabase::Status(int code) const {
  const SqlStatus status(code, "");
  return status.Ok() ? status : SqlStatus(code, sqlite3_errmsg(db_));
}

void SqlDatabase::Interrupt() { sqlite3_interrupt(db_); }

SqlStatus SqlDatabase::SetBusyTimeout(int milliseconds) {
  return Status(sqlite3_busy_timeout(db_, milliseconds));
}

SqlStatus SqlDatabase::Exec(const char* sql) {
  return Status(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

SqlStatus SqlDatabase::Prepare(std::string_view sql, SqlStatement& statement) {
  sqlite3_stmt* prepared = nullptr;
  const int code =
      sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &prepared, nullptr);
  // SQLite sets `prepared` to null on failure, so storing it always finalizes whatever `statement`
  // held before.
  statement.statement_.reset(prepared);
  if (code == SQLITE_OK && prepared == nullptr) {
    // Only white space or a comment: nothing to run, which no caller means.
    return SqlStatus(SQLITE_MISUSE, "no statement in the SQL text");
  }
  return Status(code);
}

bool SqlDatabase::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

int64_t SqlDatabase::Changes() const { return sqlite3_changes64(db_); }

}  // namespace tenlevel::record
