#pragma once
// The recording database (schema.h) as the recorder writes it: one SQLite connection in WAL mode,
// one transaction per poll round, a trade stored once by its identity.
//
// Errors are values: the first failure of the database (it cannot be opened, is read-only, the
// disk is full, ...) is kept and every later call does nothing, so a recorder can stop on it and
// report it. Thread-safe: every call holds the store's lock, so pool workers may share one store.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/sqlite_db.h"
#include "record/tick_records.h"

namespace tenlevel::record {

// One raw reply of a code's poll and the trades read from it.
struct PolledReply {
  std::string query;         // "ticks", "page" or "ten"
  int page = 0;              // the page number of a "page" reply; 0 for the others (stored NULL)
  std::string receivedAt{};  // "YYYY-MM-DD HH:MM:SS.fff", the market's clock (UTC+8)
  std::string body{};        // the raw bytes as received
  std::vector<RecordedTrade> trades{};  // newest first, as sent
  // Keep the raw reply whatever its trades add; otherwise it is kept only when one of its trades
  // was new.
  bool keep = true;
};

// One ten-level book as received.
struct PolledBook {
  std::string receivedAt;
  std::string body;
  std::string quoteTime{};  // the time of the code's quote line in the same round; "" when none
};

// What one code's poll brought, stored as a whole.
struct CodePoll {
  std::string code;
  std::string day;                     // "YYYY-MM-DD": the day its trades are stored under
  std::vector<PolledReply> replies{};  // newest first: the real-time reply, then pages 1, 2, ...
  std::vector<PolledBook> books{};
  // Every request of the poll brought a usable reply (the ticks, a fill of a gap, the book).
  bool succeeded = false;
  // Not empty when the replies show that the market began the day again (its trades numbered
  // afresh): what shows it. Nothing of such a poll may be stored.
  std::string restart{};
};

// One poll round's row of the rounds table.
struct RoundRow {
  std::string startedAt;
  std::string finishedAt;
  int codes = 0;
  long long trades = 0;
  int failures = 0;
};

class RecordStore {
 public:
  // Opens the database at `path` (UTF-8; created when missing), switches it to WAL mode and
  // creates the tables. nullptr with `error` set (the reason, without the path) on failure: the
  // path is a directory, its folder is missing, the file is read-only or is no database.
  static std::unique_ptr<RecordStore> Open(const std::string& path, std::string& error);
  ~RecordStore();  // rolls back an open round and closes the connection
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Begins a round's transaction. False on a database error.
  bool BeginRound();
  // Writes the round's row and commits the round. False on a database error (the round is rolled
  // back and lost; Error() says why).
  bool CommitRound(const RoundRow& row);

  // True when `trade` of `code` is held: stored on `day`, or on the code's latest stored day
  // before it (a service may go on serving the previous day's trades after midnight). The open
  // round's writes count. False also on a database error.
  bool IsStored(std::string_view code, std::string_view day, const RecordedTrade& trade);

  // True when `trade` of `code` is stored on `day` itself. False also on a database error.
  bool IsStoredOn(std::string_view code, std::string_view day, const RecordedTrade& trade);

  // The highest trade number (field1) stored for `code` on `day`; nullopt when none is (or on a
  // database error).
  std::optional<long long> HighestTradeNumber(std::string_view code, std::string_view day);

  // Stores a code's poll inside the open round: its trades oldest first, each once (a trade held
  // for the code's previous day is not stored again), its raw
  // replies (see PolledReply::keep) and its books. Returns the number of trades that were new;
  // -1 on a database error.
  long long Store(const CodePoll& poll);

  // The first database error (the reason, as SQLite words it); nullopt while there was none.
  std::optional<std::string> Error() const;

 private:
  RecordStore() = default;
  bool Exec(const char* sql);
  bool Prepare();
  bool Check(const SqlStatus& status);  // keeps the first failure; returns status.Ok()
  void RollBack();                      // ends an open transaction after a failure
  bool InsertTrade(std::string_view code, std::string_view day, const RecordedTrade& trade,
                   bool& added);
  bool Found(SqlStatement& statement);  // steps a bound lookup: true when it gave a row
  std::optional<std::string> PreviousDay(std::string_view code, std::string_view day);
  bool AddBookColumns();
  bool InsertReply(std::string_view code, const PolledReply& reply);
  bool InsertBook(std::string_view code, std::string_view day, const PolledBook& book);

  mutable std::mutex mutex_;
  std::unique_ptr<SqlDatabase> db_;
  // Declared after db_: finalized before the connection closes.
  SqlStatement insertTrade_;
  SqlStatement findTrade_;
  SqlStatement previousDay_;
  SqlStatement highestNumber_;
  SqlStatement insertReply_;
  SqlStatement insertBook_;
  SqlStatement insertRound_;
  bool inRound_ = false;
  std::optional<std::string> error_;
};

}  // namespace tenlevel::record
