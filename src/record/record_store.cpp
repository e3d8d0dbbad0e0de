#include "record/record_store.h"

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
constexpr const char* kPreviousDay =
    "SELECT day FROM trades WHERE code = ?1 AND day < ?2 ORDER BY day DESC LIMIT 1";
constexpr const char* kHighestNumber =
    "SELECT MAX(CAST(field1 AS INTEGER)) FROM trades WHERE code = ?1 AND day = ?2 "
    "HAVING COUNT(*) > 0";
constexpr const char* kInsertBook =
    "INSERT INTO books(code, received_at, body, quote_time, day) VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* kInsertRound =
    "INSERT INTO rounds(started_at, finished_at, codes, trades, failures) "
    "VALUES(?1, ?2, ?3, ?4, ?5)";

}  // namespace

std::unique_ptr<RecordStore> RecordStore::Open(const std::string& path, std::string& error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    error = "is a directory";
    return nullptr;
  }
  std::unique_ptr<RecordStore> store(new RecordStore);
  SqlStatus opened;
  store->db_ = SqlDatabase::Open(path, SqlAccess::kReadWriteCreate, opened);
  if (!store->db_) {
    error = opened.Message();
    return nullptr;
  }
  // WAL: a reader (a replay) never blocks the recorder, and a killed recorder leaves the last
  // committed round intact. NORMAL syncs at checkpoints only: a process killed at any moment
  // loses nothing committed; only a power cut may lose the last rounds, never the file's
  // integrity.
  // The tables are made in one write transaction, so a recorder killed meanwhile leaves all of
  // them or none, and a read-only file fails here, not in the first round.
  bool ok = store->Check(store->db_->SetBusyTimeout(kBusyMilliseconds)) &&
            store->Exec("PRAGMA journal_mode=WAL") && store->Exec("PRAGMA synchronous=NORMAL") &&
            store->Exec("BEGIN IMMEDIATE") && store->Exec(kSchemaSql) && store->AddBookColumns() &&
            store->Exec("COMMIT") && store->Prepare();
  if (!ok) store->RollBack();
  if (ok) {
    SqlStatement mode;
    ok = store->Check(store->db_->Prepare("PRAGMA journal_mode", mode));
    const SqlStatus step = ok ? mode.Step() : SqlStatus();
    ok = ok && store->Check(step);
    if (ok && (!step.Row() || mode.ColumnText(0) != "wal")) {
      store->error_ = "the database cannot use write-ahead logging";
    }
  }
  if (store->error_) {
    error = *store->error_;
    return nullptr;
  }
  return store;
}

RecordStore::~RecordStore() {
  if (inRound_) RollBack();
}

bool RecordStore::Check(const SqlStatus& status) {
  if (!status.Ok() && !error_) error_ = status.Message();
  return status.Ok();
}

void RecordStore::RollBack() {
  // A failure of the rollback itself is kept only when none came before; SQLite rolls back
  // whatever is still open when the connection closes.
  if (db_->InTransaction()) Check(db_->Exec("ROLLBACK"));
}

bool RecordStore::Exec(const char* sql) { return Check(db_->Exec(sql)); }

bool RecordStore::AddBookColumns() {
  // A database recorded before books kept the quote line's time and the day gains the columns
  // (NULL in its older rows).
  for (const auto& [name, alter] : {
           std::pair{"quote_time", "ALTER TABLE books ADD COLUMN quote_time TEXT"},
           std::pair{"day", "ALTER TABLE books ADD COLUMN day TEXT"},
       }) {
    SqlStatement column;
    if (!Check(db_->Prepare("SELECT 1 FROM pragma_table_info('books') WHERE name = ?1", column)) ||
        !Check(column.Bind(std::string_view(name)))) {
      return false;
    }
    const bool present = Found(column);
    if (error_ || (!present && !Exec(alter))) return false;
  }
  return true;
}

bool RecordStore::Prepare() {
  const std::pair<const char*, SqlStatement*> statements[] = {
      {kInsertTrade, &insertTrade_}, {kFindTrade, &findTrade_},     {kInsertReply, &insertReply_},
      {kInsertBook, &insertBook_},   {kInsertRound, &insertRound_},
      {kPreviousDay, &previousDay_}, {kHighestNumber, &highestNumber_},
  };
  for (const auto& [sql, statement] : statements) {
    if (!Check(db_->Prepare(sql, *statement))) return false;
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
  bool ok = !error_ &&
            Check(insertRound_.Bind(row.startedAt, row.finishedAt, row.codes, row.trades,
                                    row.failures)) &&
            Check(insertRound_.Step()) && Exec("COMMIT");
  // A failed COMMIT may leave the transaction open; it is rolled back, as after any error.
  if (!ok) RollBack();
  inRound_ = false;
  return ok;
}

bool RecordStore::Found(SqlStatement& statement) {
  const SqlStatus step = statement.Step();
  if (!Check(step)) return false;
  // A row found: the statement has not run to its end; its read ends here.
  return step.Row() && Check(statement.Reset());
}

bool RecordStore::IsStoredOn(std::string_view code, std::string_view day,
                             const RecordedTrade& trade) {
  std::lock_guard lock(mutex_);
  return !error_ &&
         Check(findTrade_.Bind(code, day, trade.time, trade.field1, trade.price, trade.volume,
                               trade.sizeFigure, trade.field6, trade.field7, trade.direction)) &&
         Found(findTrade_);
}

bool RecordStore::IsStored(std::string_view code, std::string_view day,
                           const RecordedTrade& trade) {
  if (IsStoredOn(code, day, trade)) return true;
  std::optional<std::string> previous;
  {
    std::lock_guard lock(mutex_);
    previous = error_ ? std::nullopt : PreviousDay(code, day);
  }
  return previous && IsStoredOn(code, *previous, trade);
}

std::optional<std::string> RecordStore::PreviousDay(std::string_view code, std::string_view day) {
  if (!Check(previousDay_.Bind(code, day))) return std::nullopt;
  const SqlStatus step = previousDay_.Step();
  if (!Check(step) || !step.Row()) return std::nullopt;
  std::string previous = previousDay_.ColumnText(0);
  if (!Check(previousDay_.Reset())) return std::nullopt;
  return previous;
}

std::optional<long long> RecordStore::HighestTradeNumber(std::string_view code,
                                                         std::string_view day) {
  std::lock_guard lock(mutex_);
  if (error_ || !Check(highestNumber_.Bind(code, day))) return std::nullopt;
  const SqlStatus step = highestNumber_.Step();
  if (!Check(step) || !step.Row()) return std::nullopt;
  const long long highest = highestNumber_.ColumnInt64(0);
  if (!Check(highestNumber_.Reset())) return std::nullopt;
  return highest;
}

bool RecordStore::InsertTrade(std::string_view code, std::string_view day,
                              const RecordedTrade& trade, bool& added) {
  if (!Check(insertTrade_.Bind(code, day, trade.time, trade.price, trade.volume, trade.Amount(),
                               trade.sizeFigure, trade.direction, trade.field1, trade.field6,
                               trade.field7)) ||
      !Check(insertTrade_.Step())) {
    return false;
  }
  added = db_->Changes() > 0;
  return true;
}

bool RecordStore::InsertReply(std::string_view code, const PolledReply& reply) {
  // A reply that is not a page stores no page number: NULL.
  const std::optional<int64_t> page =
      reply.page > 0 ? std::optional<int64_t>(reply.page) : std::nullopt;
  return Check(insertReply_.Bind(code, reply.query, page, reply.receivedAt, SqlBlob{reply.body})) &&
         Check(insertReply_.Step());
}

bool RecordStore::InsertBook(std::string_view code, std::string_view day,
                             const PolledBook& book) {
  const std::optional<std::string_view> quoteTime =
      book.quoteTime.empty() ? std::nullopt : std::optional<std::string_view>(book.quoteTime);
  return Check(insertBook_.Bind(code, book.receivedAt, SqlBlob{book.body}, quoteTime, day)) &&
         Check(insertBook_.Step());
}
long long RecordStore::Store(const CodePoll& poll) {
  std::lock_guard lock(mutex_);
  if (error_ || !inRound_) return -1;
  long long added = 0;
  const std::optional<std::string> previous = PreviousDay(poll.code, poll.day);
  // Oldest first: the last page first, each reply's records from its end, so rowids follow time.
  for (auto reply = poll.replies.rbegin(); reply != poll.replies.rend(); ++reply) {
    long long fromReply = 0;
    for (auto trade = reply->trades.rbegin(); trade != reply->trades.rend(); ++trade) {
      if (previous) {
        const bool held =
            Check(findTrade_.Bind(poll.code, *previous, trade->time, trade->field1, trade->price,
                                  trade->volume, trade->sizeFigure, trade->field6, trade->field7,
                                  trade->direction)) &&
            Found(findTrade_);
        if (error_) return -1;
        if (held) continue;
      }
      bool isNew = false;
      if (!InsertTrade(poll.code, poll.day, *trade, isNew)) return -1;
      fromReply += isNew ? 1 : 0;
    }
    added += fromReply;
    if ((reply->keep || fromReply > 0) && !InsertReply(poll.code, *reply)) return -1;
  }
  for (const PolledBook& book : poll.books) {
    if (!InsertBook(poll.code, poll.day, book)) return -1;
  }
  return added;
}

std::optional<std::string> RecordStore::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace tenlevel::record
