#include "record/clickhouse_queue.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <limits>

#include "record/clickhouse_tables.h"
#include "record/queue_files.h"
#include "record/record_upgrade.h"
#include "record/recording_kind.h"
#include "record/schema.h"
#include "record/tab_separated.h"

namespace tenlevel::record {
namespace {

constexpr int kQueueBusyMilliseconds = 5000;

// The outbox: entries of rows waiting for the server, each of one table, in the order they are
// sent. The rounds in flight: committed, their rows neither known on the server nor in the outbox
// (a recorder killed then leaves them; they are queued again from the recording's tables).
constexpr const char* kOutboxSql = R"sql(
CREATE TABLE IF NOT EXISTS outbox(id INTEGER PRIMARY KEY, name TEXT NOT NULL, rows BLOB NOT NULL,
  count INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS outbox_in_flight(round INTEGER PRIMARY KEY);
)sql";

// The books and raw replies, once the server or the outbox has them: the trades stay, the
// recorder's memory of what it stored, and so do the names, which later books are read with.
constexpr const char* kSentRowsSql = "DELETE FROM book_rows; DELETE FROM replies;";

// The queue's earlier layout: a trigger per table noted every row in an outbox table of its own.
constexpr const char* kEarlierLayout = "SELECT 1 FROM sqlite_master WHERE name = 'outbox_trades'";
constexpr const char* kDropEarlierLayout = R"sql(
DROP TRIGGER IF EXISTS queue_trades; DROP TRIGGER IF EXISTS queue_books;
DROP TRIGGER IF EXISTS queue_replies; DROP TRIGGER IF EXISTS queue_clock_insert;
DROP TRIGGER IF EXISTS queue_clock_update; DROP TRIGGER IF EXISTS queue_rounds;
DROP TABLE IF EXISTS outbox_trades; DROP TABLE IF EXISTS outbox_books;
DROP TABLE IF EXISTS outbox_replies; DROP TABLE IF EXISTS outbox_clock_offsets;
DROP TABLE IF EXISTS outbox_rounds;
)sql";

// A day column (YYYYMMDD) as ClickHouse's Date text "YYYY-MM-DD".
std::string DateOf(const std::string& column) {
  return "printf('%04d-%02d-%02d', " + column + " / 10000, " + column + " / 100 % 100, " + column +
         " % 100)";
}
// A time of day in ms as the quote line wrote it, "HH:MM:SS"; NULL stays NULL.
std::string QuoteTimeOf(const std::string& column) {
  return "CASE WHEN " + column + " IS NOT NULL THEN printf('%02d:%02d:%02d', " + column +
         " / 3600000, " + column + " / 60000 % 60, " + column + " / 1000 % 60) END";
}

// The recording's rows of each table as the ClickHouse table's columns but the recorder, in
// kRoundTables' order; ?1: the first round in flight.
std::array<std::string, kRoundTableCount> MakeRecordingRows() {
  return {
      "SELECT code, " + DateOf("day") +
          ", time, field1, price, volume, size_figure, field6, field7, direction FROM trades",
      "SELECT code, " + DateOf("received_day") + ", received_ms, " + QuoteTimeOf("quote_time") +
          ", " + DateOf("day") + ", " + kBookFigureColumns +
          " FROM books ORDER BY received_day, received_ms",
      "SELECT code, query, coalesce(page, 0), " + DateOf("received_day") +
          ", received_ms, body FROM replies ORDER BY rowid",
      "SELECT " + DateOf("received_day") + ", offset_ms FROM clock_offsets",
      "SELECT round, " + DateOf("started_day") + ", started_ms, " + DateOf("finished_day") +
          ", finished_ms, codes, trades, failures FROM rounds WHERE round >= ?1 ORDER BY round",
  };
}

const std::array<std::string, kRoundTableCount>& RecordingRows() {
  static const std::array<std::string, kRoundTableCount> selects = MakeRecordingRows();
  return selects;
}

std::string InsertSql(const std::string& table) {
  for (const ClickHouseTable& known : ClickHouseTables()) {
    if (known.name == table) {
      return "INSERT INTO " + table + " (" + known.columns + ") FORMAT TabSeparated";
    }
  }
  return "";
}

size_t TableIndex(std::string_view name) {
  for (size_t table = 0; table < kRoundTableCount; ++table) {
    if (name == kRoundTables[table]) return table;
  }
  return kRoundTableCount;
}

// The first integer of `sql`'s first row; `fallback` when it gives NULL or no row.
SqlStatus QueryInt(SqlDatabase& db, const char* sql, int64_t fallback, int64_t& value) {
  SqlStatement query;
  SqlStatus status = db.Prepare(sql, query);
  if (status.Ok()) status = query.Step();
  if (!status.Ok()) return status;
  value = status.Row() && !query.ColumnIsNull(0) ? query.ColumnInt64(0) : fallback;
  return status.Row() ? query.Reset() : status;
}

// Appends the current row of `select` as a TabSeparated row, `identity` last.
void AppendRow(const SqlStatement& select, const std::string& identity, std::string& rows) {
  const int columns = select.ColumnCount();
  for (int column = 0; column < columns; ++column) {
    if (select.ColumnIsNull(column)) {
      rows += "\\N";
    } else if (select.ColumnIsInteger(column)) {
      char digits[24];
      const auto written =
          std::to_chars(digits, digits + sizeof digits, select.ColumnInt64(column));
      rows.append(digits, written.ptr);
    } else {
      AppendTsvField(rows, select.ColumnView(column));
    }
    rows += '\t';
  }
  AppendTsvField(rows, identity);
  rows += '\n';
}

// Takes the recording's sent books and raw replies out and ends the flights of the rounds up to
// `through`, whose rows are all on the server or in the outbox.
SqlStatus EndFlights(SqlDatabase& db, int64_t through) {
  SqlStatement end;
  SqlStatus status = db.Exec(kSentRowsSql);
  if (status.Ok()) status = db.Prepare("DELETE FROM outbox_in_flight WHERE round <= ?1", end);
  if (status.Ok()) status = end.Bind(through);
  if (status.Ok()) status = end.Step();
  return status;
}

}  // namespace

bool CreateClickHouseTables(ClickHouseClient& client, std::string& error) {
  std::string reply;
  if (!client.CreateDatabase(error)) return false;
  for (const ClickHouseTable& table : ClickHouseTables()) {
    if (!client.Run(table.create, "", reply, error)) return false;
  }
  return true;
}

std::unique_ptr<ClickHouseQueue> ClickHouseQueue::Open(
    const std::string& path, ClickHouseClient client, std::string identity,
    const std::vector<std::pair<std::string, std::string>>& meta, std::string& error) {
  std::unique_ptr<ClickHouseQueue> queue(
      new ClickHouseQueue(std::move(client), std::move(identity)));
  SqlStatus status;
  queue->db_ = SqlDatabase::Open(path, SqlAccess::kReadWriteCreate, status);
  if (queue->db_) status = queue->db_->SetBusyTimeout(kQueueBusyMilliseconds);
  // As the store's own connection: a process killed at any moment loses nothing committed. Pages
  // freed as sent rows leave are not overwritten: nothing secret is in them.
  if (status.Ok()) status = queue->db_->Exec("PRAGMA synchronous=NORMAL");
  if (status.Ok()) status = queue->db_->Exec("PRAGMA secure_delete=OFF");
  if (status.Ok()) status = queue->db_->Exec("BEGIN IMMEDIATE");
  if (status.Ok()) status = queue->db_->Exec(kOutboxSql);
  if (status.Ok()) status = queue->Recover();
  if (status.Ok()) status = queue->db_->Exec("COMMIT");
  int64_t waiting = 0;
  if (status.Ok()) status = QueryInt(*queue->db_, "SELECT count(*) FROM outbox", 0, waiting);
  if (!status.Ok()) {
    if (queue->db_ && queue->db_->InTransaction()) static_cast<void>(queue->db_->Exec("ROLLBACK"));
    error = status.Message();
    return nullptr;
  }
  queue->backlog_ = waiting > 0;
  if (!CreateClickHouseTables(queue->client_, error)) return nullptr;
  std::string rows;
  for (const auto& [key, value] : meta) {
    AppendTsvField(rows, key);
    rows += '\t';
    AppendTsvField(rows, value);
    rows += '\t';
    AppendTsvField(rows, queue->identity_);
    rows += '\n';
  }
  std::string reply;
  if (!rows.empty() && !queue->client_.Run(InsertSql("meta"), rows, reply, error)) return nullptr;
  return queue;
}

SqlStatus ClickHouseQueue::Recover() {
  int64_t earlier = 0;
  int64_t firstRound = 0;
  SqlStatus status = QueryInt(*db_, kEarlierLayout, 0, earlier);
  if (status.Ok()) {
    status = QueryInt(*db_, "SELECT min(round) FROM outbox_in_flight", -1, firstRound);
  }
  if (!status.Ok() || (earlier == 0 && firstRound < 0)) return status;
  // Which of the trades reached the server is not known: all of them go again (the server keeps
  // one of each). The books and raw replies in the recording are those not sent; of the rounds,
  // those from the first in flight (every round of a queue of the earlier layout).
  if (earlier != 0) firstRound = 0;
  int64_t lastId = 0;
  status = QueryInt(*db_, "SELECT max(id) FROM outbox", 0, lastId);
  SqlStatement insert;
  if (status.Ok()) {
    status =
        db_->Prepare("INSERT INTO outbox(id, name, rows, count) VALUES(?1, ?2, ?3, ?4)", insert);
  }
  for (size_t table = 0; table < kRoundTableCount && status.Ok(); ++table) {
    SqlStatement select;
    status = db_->Prepare(RecordingRows()[table], select);
    if (status.Ok() && table == kRoundsTable) status = select.Bind(firstRound);
    std::string rows;
    int64_t count = 0;
    while (status.Ok()) {
      status = select.Step();
      const bool row = status.Ok() && status.Row();
      if (row) {
        AppendRow(select, identity_, rows);
        ++count;
      }
      // Entries of about kQueueBatchBytes, so that a send holds a few of them at most.
      if (status.Ok() && count > 0 && (!row || rows.size() >= kQueueBatchBytes)) {
        status = insert.Bind(++lastId, std::string_view(kRoundTables[table]), SqlBlob{rows}, count);
        if (status.Ok()) status = insert.Step();
        rows.clear();
        count = 0;
      }
      if (!row) break;
    }
  }
  if (status.Ok()) status = EndFlights(*db_, std::numeric_limits<int64_t>::max());
  if (status.Ok() && earlier != 0) status = db_->Exec(kDropEarlierLayout);
  return status;
}

bool ClickHouseQueue::RoundBegun(SqlDatabase& db, std::string& error) {
  if (ended_) {
    // The round before was committed and never sent: it stays in flight in the file, whole.
    error = "the queue: a round began before the one before it was sent";
    return false;
  }
  rows_.Clear();
  if (!sentRows_ || fileFailed_) return true;
  // The rows the server has leave, in this round's transaction.
  const SqlStatus status = EndFlights(db, flightsDone_);
  if (!status.Ok()) error = "the queue: " + status.Message();
  sentRows_ = !status.Ok();
  return status.Ok();
}

void ClickHouseQueue::TradeAdded(std::string_view code, std::string_view day, const TradeRow& row) {
  rows_.AddTrade(code, day, row);
}

void ClickHouseQueue::BookAdded(std::string_view code, const PolledBook& book, std::string_view day,
                                const BookFigures& figures) {
  rows_.AddBook(code, book.receivedAt, book.quoteTime, day, figures);
}

void ClickHouseQueue::ReplyAdded(std::string_view code, const PolledReply& reply,
                                 std::string_view storedBody) {
  rows_.AddReply(code, reply.query, reply.page, reply.receivedAt, storedBody);
}

void ClickHouseQueue::ClockSample(std::string_view receivedDay, int64_t offsetMs) {
  rows_.AddClockSample(receivedDay, offsetMs);
}

bool ClickHouseQueue::RoundEnding(SqlDatabase& db, const RoundRow& row, std::string& error) {
  int64_t round = 0;
  SqlStatus status = QueryInt(db, "SELECT max(round) FROM rounds", 0, round);
  SqlStatement flight;
  if (status.Ok()) status = db.Prepare("INSERT INTO outbox_in_flight(round) VALUES(?1)", flight);
  if (status.Ok()) status = flight.Bind(round);
  if (status.Ok()) status = flight.Step();
  if (!status.Ok()) {
    error = "the queue: " + status.Message();
    return false;
  }
  rows_.End(round, row);
  round_ = round;
  ended_ = true;
  return true;
}

bool ClickHouseQueue::Queue(bool withRound) {
  int64_t lastId = 0;
  SqlStatus status = db_->Exec("BEGIN IMMEDIATE");
  if (status.Ok()) status = QueryInt(*db_, "SELECT max(id) FROM outbox", 0, lastId);
  SqlStatement insert;
  if (status.Ok()) {
    status =
        db_->Prepare("INSERT INTO outbox(id, name, rows, count) VALUES(?1, ?2, ?3, ?4)", insert);
  }
  // The rows of earlier rounds first.
  if (status.Ok() && pendingCount_ > 0) {
    status = insert.Bind(++lastId, std::string_view(kRoundTables[kRoundsTable]),
                         SqlBlob{pendingRounds_}, pendingCount_);
    if (status.Ok()) status = insert.Step();
  }
  for (size_t table = 0; withRound && table < kRoundTableCount && status.Ok(); ++table) {
    if (rows_.Count(table) == 0) continue;
    status = insert.Bind(++lastId, std::string_view(kRoundTables[table]),
                         SqlBlob{rows_.Rows(table)}, static_cast<int64_t>(rows_.Count(table)));
    if (status.Ok()) status = insert.Step();
  }
  if (status.Ok()) status = EndFlights(*db_, round_);
  if (status.Ok()) status = db_->Exec("COMMIT");
  if (!status.Ok()) {
    // The rounds stay in flight: the recording's tables still hold them for a later start, and
    // nothing of them leaves the file from now on.
    if (db_->InTransaction()) static_cast<void>(db_->Exec("ROLLBACK"));
    error_ += (error_.empty() ? "the queue: " : "; the queue: ") + status.Message();
    fileFailed_ = true;
    return false;
  }
  pendingRounds_.clear();
  pendingCount_ = 0;
  flightsDone_ = round_;
  sentRows_ = false;
  return true;
}

bool ClickHouseQueue::SendPendingRounds() {
  std::string failure;
  if (!client_.Insert(InsertSql(kRoundTables[kRoundsTable]), pendingRounds_, failure)) {
    error_ = std::string(kRoundTables[kRoundsTable]) + ": " + failure;
    backlog_ = true;
    Queue(false);
    return false;
  }
  pendingRounds_.clear();
  pendingCount_ = 0;
  flightsDone_ = round_;
  error_.clear();
  return true;
}

bool ClickHouseQueue::SendRound() {
  if (!ended_) return Send();
  ended_ = false;
  // The round is committed: its clock offsets reach the server, now or with what waits.
  rows_.Queued();
  // Behind what waits: the round waits in the outbox, after it, and all of it is sent.
  if (backlog_ || fileFailed_) return Queue(true) && Send();
  std::string failure;
  for (size_t table = 0; table < kRoundsTable; ++table) {
    if (rows_.Count(table) == 0) continue;
    if (!client_.Insert(InsertSql(kRoundTables[table]), rows_.Rows(table), failure)) {
      error_ = std::string(kRoundTables[table]) + ": " + failure;
      backlog_ = true;
      // Not taken: the round waits in the outbox until a later send.
      Queue(true);
      return false;
    }
  }
  // The server has the round's rows. Its own row, which tells that they are there, goes with
  // those of the next rounds: one insert for kRoundRowsBatch rounds.
  sentRows_ = true;
  pendingRounds_ += rows_.Rows(kRoundsTable);
  ++pendingCount_;
  if (pendingCount_ < kRoundRowsBatch) {
    error_.clear();
    return true;
  }
  return SendPendingRounds();
}

ClickHouseQueue::~ClickHouseQueue() {
  // The rounds that reached the server are in flight no longer (a failure here only sends them
  // again from a later start); rows of rounds not sent keep their rounds in flight, and a round
  // committed and not sent keeps the recording's rows as they are.
  if (sentRows_ && !fileFailed_ && !ended_) static_cast<void>(EndFlights(*db_, flightsDone_));
}

bool ClickHouseQueue::Drop(int64_t first, int64_t last) {
  SqlStatement drop;
  SqlStatus status = db_->Prepare("DELETE FROM outbox WHERE id BETWEEN ?1 AND ?2", drop);
  if (status.Ok()) status = drop.Bind(first, last);
  if (status.Ok()) status = drop.Step();
  // A failure leaves the entries to be sent again, which the tables' identities make harmless.
  if (!status.Ok()) error_ = "the queue: " + status.Message();
  return status.Ok();
}

bool ClickHouseQueue::SendGroup(bool& more) {
  more = false;
  SqlStatement select;
  SqlStatus status = db_->Prepare("SELECT id, name, rows FROM outbox ORDER BY id", select);
  std::array<std::string, kRoundTableCount> rows{};
  size_t bytes = 0;
  int64_t first = 0;
  int64_t last = 0;
  while (status.Ok()) {
    status = select.Step();
    if (!status.Ok() || !status.Row()) break;
    const size_t table = TableIndex(select.ColumnView(1));
    if (table == kRoundTableCount) {
      error_ = "the queue holds rows of an unknown table: " + select.ColumnText(1);
      return false;
    }
    const std::string_view entry = select.ColumnView(2);
    // About kQueueBatchBytes an insert. Any entries may go together: within a group each table's
    // rows go in their order, the rounds last, and the groups one after another.
    if (last != 0 && bytes + entry.size() > kQueueBatchBytes) {
      more = true;
      break;
    }
    if (first == 0) first = select.ColumnInt64(0);
    last = select.ColumnInt64(0);
    rows[table].append(entry);
    bytes += entry.size();
  }
  if (status.Ok() && status.Row()) status = select.Reset();
  if (!status.Ok()) {
    error_ = "the queue: " + status.Message();
    return false;
  }
  std::string failure;
  for (size_t table = 0; table < kRoundTableCount; ++table) {
    if (rows[table].empty()) continue;
    if (!client_.Insert(InsertSql(kRoundTables[table]), rows[table], failure)) {
      error_ = std::string(kRoundTables[table]) + ": " + failure;
      return false;
    }
  }
  return last == 0 || Drop(first, last);
}

bool ClickHouseQueue::Send() {
  if (fileFailed_) return false;  // what the file could not keep waits for a later start
  if (pendingCount_ > 0 && !SendPendingRounds()) return false;
  bool more = true;
  while (more) {
    if (!SendGroup(more)) {
      backlog_ = true;
      return false;
    }
  }
  backlog_ = false;
  error_.clear();
  return true;
}

long long ClickHouseQueue::Waiting() {
  int64_t waiting = 0;
  const SqlStatus status = QueryInt(*db_, "SELECT coalesce(sum(count), 0) FROM outbox", 0, waiting);
  return status.Ok() ? waiting : -1;
}

bool SendQueueFile(const std::string& path, ClickHouseClient client, long long& sent,
                   std::string& error) {
  sent = 0;
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string prefix = "queue-";
  const std::string suffix = ".sqlite";
  if (!name.starts_with(prefix) || !name.ends_with(suffix) ||
      name.size() <= prefix.size() + suffix.size() || !std::filesystem::is_regular_file(path)) {
    error = "not a recorder's queue (queue-<identity>.sqlite)";
    return false;
  }
  std::unique_ptr<QueueLock> lock = QueueLock::Take(path, error);
  if (!lock) return false;
  // Only a recording is a queue: any other file is left as it is, never removed. A queue an
  // earlier version left is a recording of its schema: converted first, it is sent whole.
  std::string reason;
  RecordingKind kind = ReadRecordingKind(path, reason);
  if (kind == RecordingKind::kVersion2) {
    UpgradeReport report;
    if (!UpgradeRecording(path, "tenlevel-cli", report, error)) return false;
    kind = ReadRecordingKind(path, reason);
  }
  if (kind != RecordingKind::kCurrent) {
    error = "not a recorder's queue (no recording of this version" +
            (reason.empty() ? std::string(")") : ": " + reason + ")");
    return false;
  }
  const std::string identity =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  std::unique_ptr<ClickHouseQueue> queue =
      ClickHouseQueue::Open(path, std::move(client), identity, {}, error);
  if (!queue) return false;
  const long long waiting = queue->Waiting();
  if (!queue->Send()) {
    error = queue->Error();
    const long long left = queue->Waiting();
    sent = waiting >= 0 && left >= 0 ? waiting - left : 0;
    return false;
  }
  sent = waiting;
  queue.reset();
  std::error_code ignored;
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end, ignored);
  return true;
}

}  // namespace tenlevel::record
