#pragma once
// The recording database (schema.h) as the recorder writes it: one SQLite connection in WAL mode,
// one transaction per poll round, a trade stored once by its identity, a book when it changed,
// every reply the typed tables cannot give back byte for byte kept compressed.
//
// Errors are values: the first failure of the database (it cannot be opened, is read-only, the
// disk is full, ...) is kept and every later call does nothing, so a recorder can stop on it and
// report it. Thread-safe: every call holds the store's lock, so pool workers may share one store.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/book_rows.h"
#include "record/market_day.h"
#include "record/sqlite_db.h"
#include "record/tick_records.h"
#include "replies/book_figures.h"

namespace tenlevel::record {

// One raw reply of a code's poll and the trades read from it.
struct PolledReply {
  std::string query;         // "ticks", "page" or "ten"
  int page = 0;              // the page number of a "page" reply; 0 for the others (stored NULL)
  std::string receivedAt{};  // "YYYY-MM-DD HH:MM:SS.fff", the market's clock (UTC+8)
  std::string body{};        // the raw bytes as received
  std::vector<RecordedTrade> trades{};  // newest first, as sent
  // Keep the raw reply: it held something the trades cannot (a failure text, a record that is no
  // trade, a fill that did not complete). A reply of trades is kept, too, when the trades table
  // cannot give it back byte for byte (see TicksRebuild).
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

// Told what a round adds as the store writes it, so that a ClickHouse store's queue
// (clickhouse_queue.h) can send the round's rows without reading them back. Every call comes with
// the store's lock held, from the thread that stores (a pool worker, or the one that commits).
class RoundListener {
 public:
  virtual ~RoundListener() = default;
  // In the new round's transaction, on `db` (the store's connection). False with `error` set
  // fails the round's start.
  virtual bool RoundBegun(SqlDatabase& db, std::string& error) = 0;
  virtual void TradeAdded(std::string_view code, std::string_view day, const TradeRow& row) = 0;
  virtual void BookAdded(std::string_view code, const PolledBook& book, std::string_view day,
                         const BookFigures& figures) = 0;
  // A raw reply kept; `storedBody` is its body as stored (compressed).
  virtual void ReplyAdded(std::string_view code, const PolledReply& reply,
                          std::string_view storedBody) = 0;
  virtual void ClockSample(std::string_view receivedDay, int64_t offsetMs) = 0;
  // In the round's transaction, after its row is written and before the commit, on `db` (the
  // store's connection). False with `error` set fails the round: it is rolled back.
  virtual bool RoundEnding(SqlDatabase& db, const RoundRow& row, std::string& error) = 0;
};

// What the recording says of the recorder (the meta table) and how much it keeps.
struct StoreOptions {
  std::string programVersion;  // as --version prints it
  std::string serviceUrl;      // stored without user:password@, query or fragment
  bool keepReplies = false;    // keep every raw reply, compressed, besides the typed rows
};

class RecordStore {
 public:
  // Opens the recording at `path` (UTF-8): a new one (the file absent or of zero bytes) or one of
  // this schema version, switches it to WAL mode, creates the tables and writes the meta table.
  // nullptr with `error` set (the reason, without the path) on failure: the path is a directory,
  // its folder is missing, the file is read-only; a recording of schema version 1 (the reason
  // names `tenlevel-cli record --upgrade PATH`) or anything else (another application's database,
  // not SQLite): those are refused before anything is written to them.
  static std::unique_ptr<RecordStore> Open(const std::string& path, const StoreOptions& options,
                                           std::string& error);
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
  // for the code's previous day is not stored again), the raw replies the trades cannot give back
  // (see PolledReply::keep; all of them with StoreOptions::keepReplies), compressed, its books
  // that read as typed figures and differ from the code's previous stored book (any other book's
  // raw reply goes to the replies), and the clock offset its tick replies show. Returns the number
  // of trades that were new; -1 on a database error.
  long long Store(const CodePoll& poll);

  // The first database error (the reason, as SQLite words it); nullopt while there was none.
  std::optional<std::string> Error() const;

  // Tells `listener` (not owned; it must outlive the store, or be unset first) what every later
  // round adds; nullptr tells none. Not while a round is open.
  void SetListener(RoundListener* listener);

 private:
  // The code's latest stored book, to tell a changed one by.
  struct StoredBook {
    int64_t day = 0;
    BookFigures figures;
  };

  RecordStore() = default;
  bool Exec(const char* sql);
  bool WriteMeta(const StoreOptions& options);
  bool Prepare();
  bool Check(const SqlStatus& status);  // keeps the first failure; returns status.Ok()
  void RollBack();                      // ends an open transaction after a failure
  // A poll's day as stored (YYYYMMDD) and as given ("YYYY-MM-DD", what the listener hears).
  struct PollDay {
    int64_t number = 0;
    std::string_view text;
  };
  bool InsertTrade(std::string_view code, const PollDay& day, const RecordedTrade& trade,
                   bool& added);
  bool Found(SqlStatement& statement);  // steps a bound lookup: true when it gave a row
  // `day` (YYYY-MM-DD) as YYYYMMDD; nullopt with the error kept when it is no day.
  std::optional<int64_t> DayOf(std::string_view day);
  // An arrival time as its day and ms; nullopt with the error kept when it does not read.
  std::optional<DayStamp> StampOf(std::string_view receivedAt);
  bool Ending(const RoundRow& row);  // the listener's part of the round's commit
  std::optional<int64_t> PreviousDay(std::string_view code, int64_t day);
  bool InsertReply(std::string_view code, const PolledReply& reply);
  bool InsertRawBook(std::string_view code, const PolledBook& book);
  bool StoreBook(std::string_view code, const PollDay& day, const PolledBook& book,
                 const std::optional<BookFigures>& figures);
  // The code's latest stored book, from the database on the code's first use.
  std::optional<StoredBook>* LatestBook(std::string_view code);
  // The decimals the code's prices are written with: its book in this poll, else its latest
  // stored one, else those of `fallback`'s first trade.
  int PriceDecimals(const CodePoll& poll, const std::optional<BookFigures>& book,
                    const PolledReply* fallback);
  bool AddClockSample(const PolledReply& reply);

  mutable std::mutex mutex_;
  std::unique_ptr<SqlDatabase> db_;
  // Declared after db_: finalized before the connection closes.
  SqlStatement insertTrade_;
  SqlStatement findTrade_;
  SqlStatement previousDay_;
  SqlStatement highestNumber_;
  SqlStatement insertReply_;
  SqlStatement insertRound_;
  SqlStatement latestBook_;
  SqlStatement clockSample_;
  BookWriter books_;
  bool keepReplies_ = false;
  RoundListener* listener_ = nullptr;
  std::map<std::string, std::optional<StoredBook>, std::less<>> latestBooks_;
  bool inRound_ = false;
  std::optional<std::string> error_;
};

}  // namespace tenlevel::record
