/*
 * Writes the recording database through one SQLite connection. Open refuses foreign and old-layout
 * files, switches to WAL, creates the schema and meta rows, and prepares every statement. Each
 * round is one BEGIN IMMEDIATE transaction: BeginRound, any number of Store calls, then
 * CommitRound. Every SQLite status passes through Check, which keeps the first failure in error_;
 * after that the round calls return false, nullopt or -1. Each public method except Open and the
 * destructor locks mutex_, and the listener, when set, hears of each row inside the same
 * transaction.
 */
#include "record/record_store.h"

#include <filesystem>

#include "record/book_rows.h"
#include "record/compressed.h"
#include "record/market_day.h"
#include "record/recording_kind.h"
#include "record/schema.h"
#include "record/statements.h"
#include "text/gbk.h"
#include "web/url.h"

namespace tenlevel::record {
namespace {

// A writer that finds the database locked by another (a second recorder) waits this long.
constexpr int kBusyMilliseconds = 5000;

// Finds the code's latest trade day strictly before ?2. Days are YYYYMMDD integers, so numeric
// order is calendar order.
constexpr const char* kPreviousDay =
    "SELECT day FROM trades WHERE code = ?1 AND day < ?2 ORDER BY day DESC LIMIT 1";
// HAVING COUNT(*) > 0 turns a code and day with no trades into no row at all, instead of one NULL
// row. HighestTradeNumber then returns nullopt for it.
constexpr const char* kHighestNumber =
    "SELECT MAX(field1) FROM trades WHERE code = ?1 AND day = ?2 HAVING COUNT(*) > 0";
constexpr const char* kInsertRound =
    "INSERT INTO rounds(started_day, started_ms, finished_day, finished_ms, codes, trades, "
    "failures) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// Keeps one row per arrival day with the smallest offset seen. Example: a sample of 120 ms against
// a stored 150 leaves 120; a later 200 leaves it at 120.
constexpr const char* kClockSample =
    "INSERT INTO clock_offsets(received_day, offset_ms) VALUES(?1, ?2) "
    "ON CONFLICT(received_day) DO UPDATE SET offset_ms = min(offset_ms, excluded.offset_ms)";

// Reads the day first and the book columns from index 1, the order LatestBook reads them in. The
// newest arrival comes first.
std::string LatestBookSql() {
  return std::string("SELECT day, ") + kBookFigureColumns +
         " FROM books WHERE code = ?1 ORDER BY received_day DESC, received_ms DESC LIMIT 1";
}

// The parameters of a trade's key, from ?(first) on, in kFindTrade's order after code and day.
SqlStatus BindTradeKey(SqlStatement& statement, std::string_view code, int64_t day,
                       const TradeRow& row) {
  return statement.Bind(code, day, row.timeMs, row.field1, row.price, row.volume, row.sizeFigure,
                        row.field6, row.field7, row.direction);
}

}  // namespace

std::unique_ptr<RecordStore> RecordStore::Open(const std::string& path, const StoreOptions& options,
                                               std::string& error) {
  std::error_code ignored;
  // A directory is refused before the kind is read, with its own reason.
  if (std::filesystem::is_directory(path, ignored)) {
    error = "is a directory";
    return nullptr;
  }
  // Told before anything is written: a file that is no recording of this layout is left as it is.
  std::string reason;
  const RecordingKind kind = ReadRecordingKind(path, reason);
  // Only kNew and kCurrent go on. The two older layouts get a reason naming the upgrade command,
  // and anything else keeps ReadRecordingKind's reason.
  switch (kind) {
    case RecordingKind::kNew:
    case RecordingKind::kCurrent:
      break;
    case RecordingKind::kVersion1:
    case RecordingKind::kVersion2:
      error = std::string("a recording of schema version ") +
              (kind == RecordingKind::kVersion1 ? "1" : "2") +
              ", which this recorder does not write; convert it first with tenlevel-cli record "
              "--upgrade " +
              path;
      return nullptr;
    case RecordingKind::kOther:
      error = "not a tenlevel recording (" + reason + "); nothing was written to it";
      return nullptr;
  }
  // Built with new because the constructor is private.
  std::unique_ptr<RecordStore> store(new RecordStore);
  store->keepReplies_ = options.keepReplies;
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
            store->Exec("BEGIN IMMEDIATE") && store->Exec(kSchemaSql) &&
            store->WriteMeta(options) && store->Exec("COMMIT") && store->Prepare();
  // A failed step inside the schema transaction leaves it open, and RollBack ends it. RollBack
  // does nothing when no transaction is open.
  if (!ok) store->RollBack();
  // The mode actually in force is read back rather than trusted from the set. Anything but "wal"
  // sets the error and fails the open.
  if (ok) {
    SqlStatement mode;
    ok = store->Check(store->db_->Prepare("PRAGMA journal_mode", mode));
    const SqlStatus step = ok ? mode.Step() : SqlStatus();
    ok = ok && store->Check(step);
    if (ok && (!step.Row() || mode.ColumnText(0) != "wal")) {
      store->error_ = "the database cannot use write-ahead logging";
    }
  }
  // error_ holds the first failure of any step above, including the mode check.
  if (store->error_) {
    error = *store->error_;
    return nullptr;
  }
  return store;
}

bool RecordStore::WriteMeta(const StoreOptions& options) {
  // The service URL without what could be a secret: user:password@, a query, a fragment.
  std::string url = WithoutUserinfo(options.serviceUrl);
  url = url.substr(0, url.find_first_of("?#"));
  SqlStatement insert;
  if (!Check(db_->Prepare(kWriteMetaSql, insert))) {
    return false;
  }
  // One prepared insert is bound and stepped once for each of the four keys.
  for (const auto& [key, value] : {
           std::pair<const char*, std::string>{"schema_version", std::to_string(kSchemaVersion)},
           {"program_version", options.programVersion},
           {"service_url", url},
           {"time_zone", kMarketTimeZone},
       }) {
    if (!Check(insert.Bind(std::string_view(key), value)) || !Check(insert.Step())) return false;
  }
  return true;
}

// A round still open when the store goes away is rolled back, so its writes never land.
RecordStore::~RecordStore() {
  if (inRound_) RollBack();
}

// Only the first failure is kept; a later one never replaces its reason.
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

// Each statement is prepared once against db_ and reused in every round. The first failure stops
// the loop with error_ set.
bool RecordStore::Prepare() {
  const std::string latestBook = LatestBookSql();
  const std::pair<std::string_view, SqlStatement*> statements[] = {
      {kInsertTradeSql, &insertTrade_}, {kFindTradeSql, &findTrade_},
      {kInsertReplySql, &insertReply_}, {kInsertRound, &insertRound_},
      {kPreviousDay, &previousDay_},    {kHighestNumber, &highestNumber_},
      {latestBook, &latestBook_},       {kClockSample, &clockSample_},
  };
  for (const auto& [sql, statement] : statements) {
    if (!Check(db_->Prepare(sql, *statement))) return false;
  }
  return Check(books_.Prepare(*db_));
}

// Refused after any error, and when a round is already open: rounds never nest.
bool RecordStore::BeginRound() {
  std::lock_guard lock(mutex_);
  if (error_ || inRound_) return false;
  // IMMEDIATE takes the write lock at the start, waiting up to the busy timeout. A second writer
  // therefore fails here, not partway through a round.
  inRound_ = Exec("BEGIN IMMEDIATE");
  std::string reason;
  // If the listener refuses the start, the new transaction is rolled back. Its reason becomes the
  // store's error, so every later round is refused too.
  if (inRound_ && listener_ != nullptr && !listener_->RoundBegun(*db_, reason)) {
    error_ = reason;
    RollBack();
    inRound_ = false;
  }
  return inRound_;
}

bool RecordStore::CommitRound(const RoundRow& row) {
  std::lock_guard lock(mutex_);
  if (!inRound_) return false;
  const std::optional<DayStamp> started = DayStampOf(row.startedAt);
  const std::optional<DayStamp> finished = DayStampOf(row.finishedAt);
  // The dereferences below run only when error_ is empty. Here that means both times parsed,
  // because a bad time sets error_ on this line.
  if (!error_ && (!started || !finished)) error_ = "a round's time is not YYYY-MM-DD HH:MM:SS.fff";
  bool ok = !error_ &&
            Check(insertRound_.Bind(started->day, started->ms, finished->day, finished->ms,
                                    row.codes, row.trades, row.failures)) &&
            Check(insertRound_.Step()) && Ending(row) && Exec("COMMIT");
  // A failed COMMIT may leave the transaction open; it is rolled back, as after any error.
  if (!ok) RollBack();
  // The round is over either way: committed, or rolled back and lost.
  inRound_ = false;
  return ok;
}

// With no listener the commit goes on. A refusal's reason is kept only when no error came before
// it.
bool RecordStore::Ending(const RoundRow& row) {
  std::string reason;
  if (listener_ == nullptr || listener_->RoundEnding(*db_, row, reason)) return true;
  if (!error_) error_ = reason;
  return false;
}

void RecordStore::SetListener(RoundListener* listener) {
  std::lock_guard lock(mutex_);
  listener_ = listener;
}

// No row and a failed step both give false. Callers such as Store tell the two apart by error_.
bool RecordStore::Found(SqlStatement& statement) {
  const SqlStatus step = statement.Step();
  if (!Check(step)) return false;
  // A row found: the statement has not run to its end; its read ends here.
  return step.Row() && Check(statement.Reset());
}

std::optional<int64_t> RecordStore::DayOf(std::string_view day) {
  const std::optional<int64_t> number = DayNumber(day);
  if (!number && !error_) error_ = "not a day YYYY-MM-DD: " + std::string(day);
  return number;
}

bool RecordStore::IsStoredOn(std::string_view code, std::string_view day,
                             const RecordedTrade& trade) {
  const std::optional<TradeRow> row = TradeRowOf(trade);
  std::lock_guard lock(mutex_);
  // After an error no lookup runs: number stays nullopt and the answer is false.
  const std::optional<int64_t> number = error_ ? std::nullopt : DayOf(day);
  // A record that is no trade row is never stored as one.
  return row && number && Check(BindTradeKey(findTrade_, code, *number, *row)) && Found(findTrade_);
}

bool RecordStore::IsStored(std::string_view code, std::string_view day,
                           const RecordedTrade& trade) {
  // IsStoredOn takes mutex_ itself, and std::mutex is not recursive. So the lock is taken
  // separately below, only around the previous-day lookup.
  if (IsStoredOn(code, day, trade)) return true;
  std::optional<int64_t> previous;
  {
    std::lock_guard lock(mutex_);
    const std::optional<int64_t> number = error_ ? std::nullopt : DayOf(day);
    // Example: for day 2026-12-14, with the code's trades last stored on 20261211, the trade is
    // checked on 2026-12-14 and then on 2026-12-11.
    previous = number ? PreviousDay(code, *number) : std::nullopt;
  }
  return previous && IsStoredOn(code, DayText(*previous), trade);
}

// Runs with the lock held by its caller. No earlier day gives nullopt with no error, and the
// statement is reset only after a row.
std::optional<int64_t> RecordStore::PreviousDay(std::string_view code, int64_t day) {
  if (!Check(previousDay_.Bind(code, day))) return std::nullopt;
  const SqlStatus step = previousDay_.Step();
  if (!Check(step) || !step.Row()) return std::nullopt;
  const int64_t previous = previousDay_.ColumnInt64(0);
  if (!Check(previousDay_.Reset())) return std::nullopt;
  return previous;
}

std::optional<long long> RecordStore::HighestTradeNumber(std::string_view code,
                                                         std::string_view day) {
  std::lock_guard lock(mutex_);
  const std::optional<int64_t> number = error_ ? std::nullopt : DayOf(day);
  // A day that does not parse, or an earlier error, returns before the query binds.
  if (!number || !Check(highestNumber_.Bind(code, *number))) return std::nullopt;
  const SqlStatus step = highestNumber_.Step();
  if (!Check(step) || !step.Row()) return std::nullopt;
  const long long highest = highestNumber_.ColumnInt64(0);
  if (!Check(highestNumber_.Reset())) return std::nullopt;
  return highest;
}

bool RecordStore::InsertTrade(std::string_view code, const PollDay& day, const RecordedTrade& trade,
                              bool& added) {
  added = false;
  const std::optional<TradeRow> row = TradeRowOf(trade);
  if (!row) return true;  // no trade row: its raw reply is kept
  if (!Check(BindTradeKey(insertTrade_, code, day.number, *row)) || !Check(insertTrade_.Step())) {
    return false;
  }
  // Changes() counts the rows the insert just wrote. 0 means it wrote none, and the trade does not
  // count as new.
  added = db_->Changes() > 0;
  if (added && listener_ != nullptr) listener_->TradeAdded(code, day.text, *row);
  return true;
}

std::optional<DayStamp> RecordStore::StampOf(std::string_view receivedAt) {
  const std::optional<DayStamp> stamp = DayStampOf(receivedAt);
  if (!stamp && !error_) {
    error_ = "a reply's arrival time is not YYYY-MM-DD HH:MM:SS.fff: " + std::string(receivedAt);
  }
  return stamp;
}

bool RecordStore::InsertReply(std::string_view code, const PolledReply& reply) {
  const std::optional<DayStamp> received = StampOf(reply.receivedAt);
  // A reply that is not a page stores no page number: NULL, as Bind leaves it.
  const std::string body = Compress(reply.body);
  // Parameters: 1 and 2 are code and query, 3 the page (bound only when above 0), 4 and 5 the
  // arrival day and ms, 6 the compressed body.
  const bool ok = received && Check(insertReply_.Bind(code, reply.query)) &&
                  (reply.page <= 0 || Check(insertReply_.BindAt(3, reply.page))) &&
                  Check(insertReply_.BindAt(4, received->day)) &&
                  Check(insertReply_.BindAt(5, received->ms)) &&
                  Check(insertReply_.BindAt(6, SqlBlob{body})) && Check(insertReply_.Step());
  if (ok && listener_ != nullptr) listener_->ReplyAdded(code, reply, body);
  return ok;
}

bool RecordStore::InsertRawBook(std::string_view code, const PolledBook& book) {
  // A raw book is stored as a reply of query "ten" with page 0, so its page stays NULL.
  return InsertReply(code, PolledReply{"ten", 0, book.receivedAt, book.body});
}

// Cached per code, including a nullopt for a code with no stored book, so the database is read at
// most once per code. std::map keeps element addresses stable, so the returned pointer survives
// later inserts. nullptr means a database error, and then nothing is cached.
std::optional<RecordStore::StoredBook>* RecordStore::LatestBook(std::string_view code) {
  auto found = latestBooks_.find(code);
  if (found != latestBooks_.end()) return &found->second;
  std::optional<StoredBook> latest;
  if (!Check(latestBook_.Bind(code))) return nullptr;
  const SqlStatus step = latestBook_.Step();
  if (!Check(step)) return nullptr;
  if (step.Row()) {
    latest = StoredBook{latestBook_.ColumnInt64(0), ColumnBookFigures(latestBook_, 1)};
    latest->figures.code = code;
    if (!Check(latestBook_.Reset())) return nullptr;
  }
  return &latestBooks_.emplace(std::string(code), std::move(latest)).first->second;
}

int RecordStore::PriceDecimals(const CodePoll& poll, const std::optional<BookFigures>& book,
                               const PolledReply* fallback) {
  // Falls back to 2 when no book, stored book or readable first trade gives decimals.
  if (book) return book->priceDecimals;
  // A database error here falls through to the later choices; the caller checks error_ afterwards.
  std::optional<StoredBook>* latest = LatestBook(poll.code);
  if (latest != nullptr && *latest) return (*latest)->figures.priceDecimals;
  if (fallback != nullptr && !fallback->trades.empty()) {
    if (const std::optional<TradeRow> row = TradeRowOf(fallback->trades.front())) {
      return row->priceDecimals;
    }
  }
  return 2;
}

bool RecordStore::StoreBook(std::string_view code, const PollDay& day, const PolledBook& book,
                            const std::optional<BookFigures>& figures) {
  // With keepReplies every book is first kept raw.
  if (keepReplies_ && !InsertRawBook(code, book)) return false;
  // A book that did not read as figures is done here: its raw copy is already stored with
  // keepReplies, and otherwise it is stored now.
  if (!figures) return keepReplies_ || InsertRawBook(code, book);
  std::optional<StoredBook>* latest = LatestBook(code);
  const std::optional<DayStamp> received = StampOf(book.receivedAt);
  if (latest == nullptr || !received) return false;
  // The replay serves the previous book until the next one stored.
  if (*latest && (*latest)->day == day.number && (*latest)->figures == *figures) return true;
  // A quote time that is no time of day is left out: the book itself is whole without it.
  const BookPlace place{code, *received, QuoteTimeMs(book.quoteTime), day.number};
  const bool newName = !*latest || (*latest)->figures.name != figures->name;
  if (!Check(books_.Write(place, *figures, newName))) return false;
  *latest = StoredBook{day.number, *figures};
  if (listener_ != nullptr) listener_->BookAdded(code, book, day.text, *figures);
  return true;
}

bool RecordStore::AddClockSample(const PolledReply& reply) {
  const std::optional<int64_t> gap =
      ClockGapMs(reply.query, reply.page, reply.receivedAt, reply.trades);
  // A reply that shows no clock gap is no failure: nothing is stored and the poll goes on.
  if (!gap) return true;
  const std::optional<DayStamp> received = StampOf(reply.receivedAt);
  if (!received || !Check(clockSample_.Bind(received->day, *gap)) || !Check(clockSample_.Step())) {
    return false;
  }
  if (listener_ != nullptr)
    listener_->ClockSample(std::string_view(reply.receivedAt).substr(0, 10), *gap);
  return true;
}

long long RecordStore::Store(const CodePoll& poll) {
  std::lock_guard lock(mutex_);
  if (error_ || !inRound_) return -1;
  const std::optional<int64_t> day = DayOf(poll.day);
  if (!day) return -1;
  // A book is typed only when the typed row writes it back byte for byte, under its own code.
  std::optional<BookFigures> lastBook;
  std::vector<std::optional<BookFigures>> books;
  for (const PolledBook& book : poll.books) {
    std::optional<BookFigures> figures = ReadBookFigures(book.body);
    // The name must survive a round trip through UTF-8 and back to the same GBK bytes. Failing
    // that, or under another code, the figures are dropped and the book is stored raw.
    if (figures &&
        (figures->code != poll.code || Utf8ToGbk(GbkToUtf8(figures->name)) != figures->name)) {
      figures.reset();
    }
    // The poll's last typed book decides the price decimals.
    if (figures) lastBook = figures;
    books.push_back(std::move(figures));
  }
  long long added = 0;
  // Looked up once per poll. A trade already held on that earlier day is skipped, not stored again
  // under this day.
  const std::optional<int64_t> previous = PreviousDay(poll.code, *day);
  // PreviousDay gives nullopt both when there is no earlier day and on an error; error_ tells them
  // apart.
  if (error_) return -1;
  const int decimals =
      PriceDecimals(poll, lastBook, poll.replies.empty() ? nullptr : &poll.replies.front());
  if (error_) return -1;
  // Oldest first: the last page first, each reply's records from its end.
  for (auto reply = poll.replies.rbegin(); reply != poll.replies.rend(); ++reply) {
    for (auto trade = reply->trades.rbegin(); trade != reply->trades.rend(); ++trade) {
      if (previous) {
        const std::optional<TradeRow> row = TradeRowOf(*trade);
        // A record that is no trade row cannot be held, so it goes to InsertTrade, which stores
        // nothing for it.
        const bool held =
            row && Check(BindTradeKey(findTrade_, poll.code, *previous, *row)) && Found(findTrade_);
        if (error_) return -1;
        if (held) continue;
      }
      bool isNew = false;
      if (!InsertTrade(poll.code, {*day, poll.day}, *trade, isNew)) return -1;
      // Counts only rows actually written: a trade already stored under this day adds 0.
      added += isNew ? 1 : 0;
    }
    // A reply marked keep is always stored. Otherwise it is stored only when its trades, at these
    // decimals, cannot rebuild it: "page" replies are checked by PageRebuilds, the rest by
    // TicksRebuild.
    const bool rebuilds =
        !reply->keep &&
        (reply->query == "page" ? PageRebuilds(reply->body, reply->trades, decimals)
                                : TicksRebuild(reply->body, reply->trades, decimals));
    if ((keepReplies_ || !rebuilds) && !InsertReply(poll.code, *reply)) return -1;
    if (!AddClockSample(*reply)) return -1;
  }
  // Books go after all replies, in the poll's order, each with the figures read above or none.
  for (size_t i = 0; i < poll.books.size(); ++i) {
    if (!StoreBook(poll.code, {*day, poll.day}, poll.books[i], books[i])) return -1;
  }
  return added;
}

std::optional<std::string> RecordStore::Error() const {
  // Copied under the lock, because another thread may set error_ meanwhile.
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace tenlevel::record
