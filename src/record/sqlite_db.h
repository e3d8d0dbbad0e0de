#pragma once
// A thin owner of SQLite connections and prepared statements, shared by the recorder's store and
// the simulator's replay. Every call that can fail returns an SqlStatus that carries SQLite's
// extended result code and its message, so no failure goes unseen; the database and its
// statements are closed and finalized by their destructors.
//
// Thread-safety: connections are opened in serialized mode, yet a statement holds the state of
// one use (bindings, the current row): its users keep one thread on it at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace tenlevel::record {

// What a SQLite call ended with. Success is SQLITE_OK, SQLITE_ROW or SQLITE_DONE; anything else is
// a failure with SQLite's message for it.
class [[nodiscard]] SqlStatus {
 public:
  SqlStatus() = default;  // success
  SqlStatus(int code, std::string message) : code_(code), message_(std::move(message)) {}

  // False on a failure.
  bool Ok() const;
  // True when a Step left a row to read.
  bool Row() const;
  // SQLite's extended result code.
  int Code() const { return code_; }
  // SQLite's words for a failure; "" on success.
  const std::string& Message() const { return message_; }

 private:
  int code_ = 0;  // SQLITE_OK
  std::string message_;
};

// A blob parameter: the bytes are stored as they are, never as text.
struct SqlBlob {
  std::string_view bytes;
};

// A prepared statement of an SqlDatabase; finalized by its destructor. Empty until
// SqlDatabase::Prepare fills it. It must not outlive its database.
class SqlStatement {
 public:
  SqlStatement() = default;
  SqlStatement(SqlStatement&&) noexcept = default;
  SqlStatement& operator=(SqlStatement&&) noexcept = default;

  // Begins a use: clears every parameter, then binds `values` to parameters 1, 2, ... in order
  // (the others stay NULL). A value is text (string-like), a blob (SqlBlob), an integer, a double
  // or a std::optional of one of those (NULL when empty). SQLite copies every text and blob. Fails
  // on the first value that cannot be bound (an index beyond the statement's parameters, or a
  // statement still stepping: Reset it first).
  template <typename... Values>
  SqlStatus Bind(const Values&... values) {
    SqlStatus status = ClearBindings();
    int index = 0;
    auto bindNext = [this, &status, &index](const auto& value) {
      if (status.Ok()) status = BindOne(++index, value);
    };
    (bindNext(values), ...);
    return status;
  }

  // Binds `value` (as Bind takes it) to parameter `index` (1-based), leaving the others as they
  // are: for a statement of many parameters, after Bind has begun the use.
  template <typename Value>
  SqlStatus BindAt(int index, const Value& value) {
    return BindOne(index, value);
  }

  // Runs the statement one step. Row() is true when a row is ready to read (Column*); when the
  // statement has run to its end or failed it is reset at once, ready for its next use, and its
  // bindings kept.
  SqlStatus Step();

  // Ends a use that stopped at a row, before the statement ran to its end (a read that needed one
  // row), so that it holds no read open.
  SqlStatus Reset();

  // The column `column` (0-based) of the current row, as bytes (text or blob; "" for NULL) or as
  // an integer (0 for NULL). Only while the last Step has a row.
  std::string ColumnText(int column) const;
  int64_t ColumnInt64(int column) const;
  // True when the column `column` of the current row is NULL (an integer). Only while the last
  // Step has a row.
  bool ColumnIsNull(int column) const;
  bool ColumnIsInteger(int column) const;
  // The column's bytes without a copy: valid until the statement steps, resets or is finalized.
  std::string_view ColumnView(int column) const;
  // The number of columns a row of the statement has.
  int ColumnCount() const;

 private:
  friend class SqlDatabase;
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };

  template <typename Value>
  SqlStatus BindOne(int index, const Value& value) {
    if constexpr (std::is_convertible_v<const Value&, std::string_view>) {
      return BindText(index, value);
    } else if constexpr (std::is_same_v<Value, SqlBlob>) {
      return BindBlob(index, value.bytes);
    } else if constexpr (std::is_integral_v<Value>) {
      return BindInt64(index, static_cast<int64_t>(value));
    } else if constexpr (std::is_floating_point_v<Value>) {
      return BindDouble(index, static_cast<double>(value));
    } else {
      static_assert(std::is_same_v<Value, std::optional<typename Value::value_type>>,
                    "a parameter is text, SqlBlob, a number or an optional number");
      return value ? BindOne(index, *value) : BindNull(index);
    }
  }
  SqlStatus ClearBindings();
  SqlStatus BindText(int index, std::string_view text);
  SqlStatus BindBlob(int index, std::string_view bytes);
  SqlStatus BindInt64(int index, int64_t value);
  SqlStatus BindDouble(int index, double value);
  SqlStatus BindNull(int index);
  SqlStatus Status(int code) const;  // `code`, with the connection's message when it is a failure

  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

// How SqlDatabase::Open opens a file.
enum class SqlAccess {
  kReadOnly,         // never created, never written
  kReadWriteCreate,  // created when missing
};

// One SQLite connection in serialized mode, with extended result codes; closed by its destructor
// (statements still alive keep it open until they go).
class SqlDatabase {
 public:
  // Opens the database at `path` (UTF-8). nullptr with `error` set when it cannot be opened.
  static std::unique_ptr<SqlDatabase> Open(const std::string& path, SqlAccess access,
                                           SqlStatus& error);
  ~SqlDatabase();
  SqlDatabase(const SqlDatabase&) = delete;
  SqlDatabase& operator=(const SqlDatabase&) = delete;

  // Lets a call that finds the database locked by another connection retry for up to
  // `milliseconds` before it fails with SQLITE_BUSY.
  SqlStatus SetBusyTimeout(int milliseconds);

  // Makes what runs on this connection now stop as soon as it can, failing with SQLITE_INTERRUPT
  // (an open transaction is rolled back). Thread-safe: the one call that another thread may make
  // while this connection works.
  void Interrupt();

  // Runs `sql`, one or more statements without parameters, to its end.
  SqlStatus Exec(const char* sql);

  // Compiles the single statement `sql` into `statement` (replacing what it held). On failure
  // `statement` is left empty.
  SqlStatus Prepare(std::string_view sql, SqlStatement& statement);

  // True while a transaction is open.
  bool InTransaction() const;

  // The rows the last finished INSERT, UPDATE or DELETE changed.
  int64_t Changes() const;

 private:
  explicit SqlDatabase(sqlite3* db) : db_(db) {}
  SqlStatus Status(int code) const;

  sqlite3* db_;
};

}  // namespace tenlevel::record
