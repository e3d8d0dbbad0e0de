#include "record/clickhouse_queue.h"

#include <charconv>
#include <filesystem>

#include "record/clickhouse_tables.h"
#include "record/schema.h"
#include "record/tab_separated.h"

namespace tenlevel::record {
namespace {

constexpr int kQueueBusyMilliseconds = 5000;

constexpr const char* kOutboxSql = R"sql(
CREATE TABLE IF NOT EXISTS outbox_trades(id INTEGER PRIMARY KEY, code, day, time, field1, price,
  volume, size_figure, field6, field7, direction);
CREATE TRIGGER IF NOT EXISTS queue_trades AFTER INSERT ON trades BEGIN
  INSERT INTO outbox_trades(code, day, time, field1, price, volume, size_figure, field6, field7,
    direction) VALUES(NEW.code, NEW.day, NEW.time, NEW.field1, NEW.price, NEW.volume,
    NEW.size_figure, NEW.field6, NEW.field7, NEW.direction);
END;
CREATE TABLE IF NOT EXISTS outbox_books(id INTEGER PRIMARY KEY, code, received_day,
  received_ms);
CREATE TRIGGER IF NOT EXISTS queue_books AFTER INSERT ON book_rows BEGIN
  INSERT INTO outbox_books(code, received_day, received_ms)
    VALUES(NEW.code, NEW.received_day, NEW.received_ms);
END;
CREATE TABLE IF NOT EXISTS outbox_replies(id INTEGER PRIMARY KEY);
CREATE TRIGGER IF NOT EXISTS queue_replies AFTER INSERT ON replies BEGIN
  INSERT INTO outbox_replies(id) VALUES(NEW.rowid);
END;
CREATE TABLE IF NOT EXISTS outbox_clock_offsets(id INTEGER PRIMARY KEY, received_day, offset_ms);
CREATE TRIGGER IF NOT EXISTS queue_clock_insert AFTER INSERT ON clock_offsets BEGIN
  INSERT INTO outbox_clock_offsets(received_day, offset_ms)
    VALUES(NEW.received_day, NEW.offset_ms);
END;
CREATE TRIGGER IF NOT EXISTS queue_clock_update AFTER UPDATE ON clock_offsets BEGIN
  INSERT INTO outbox_clock_offsets(received_day, offset_ms)
    VALUES(NEW.received_day, NEW.offset_ms);
END;
CREATE TABLE IF NOT EXISTS outbox_rounds(id INTEGER PRIMARY KEY);
CREATE TRIGGER IF NOT EXISTS queue_rounds AFTER INSERT ON rounds BEGIN
  INSERT INTO outbox_rounds(id) VALUES(NEW.round);
END;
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

// What a table's outbox is: the rows of a batch (the outbox id first, then the ClickHouse table's
// columns but the recorder, in order), and the source rows that leave the file once sent.
struct Outbox {
  std::string table;  // the ClickHouse table
  std::string outbox;
  std::string select;      // ?1: the batch's rows at most
  std::string dropSource;  // ?1: the batch's last id; "": the source rows stay
};

std::vector<Outbox> MakeOutboxes() {
  const std::string batch = " ORDER BY o.id LIMIT ?1";
  return {
      {"trades", "outbox_trades",
       "SELECT id, code, " + DateOf("day") +
           ", time, field1, price, volume, size_figure, field6, field7, direction FROM "
           "outbox_trades ORDER BY id LIMIT ?1",
       ""},
      {"books", "outbox_books",
       "SELECT o.id, b.code, " + DateOf("b.received_day") + ", b.received_ms, " +
           QuoteTimeOf("quote_time") + ", " + DateOf("day") + ", " + kBookFigureColumns +
           " FROM outbox_books o JOIN books b ON b.code = o.code AND b.received_day = "
           "o.received_day AND b.received_ms = o.received_ms" +
           batch,
       // The names stay: a later book's name is read from them.
       "DELETE FROM book_rows WHERE (code, received_day, received_ms) IN "
       "(SELECT code, received_day, received_ms FROM outbox_books WHERE id <= ?1)"},
      {"replies", "outbox_replies",
       "SELECT o.id, code, query, coalesce(page, 0), " + DateOf("received_day") +
           ", received_ms, body FROM outbox_replies o JOIN replies r ON r.rowid = o.id" + batch,
       "DELETE FROM replies WHERE rowid IN (SELECT id FROM outbox_replies WHERE id <= ?1)"},
      {"clock_offsets", "outbox_clock_offsets",
       "SELECT id, " + DateOf("received_day") +
           ", offset_ms FROM outbox_clock_offsets ORDER BY id LIMIT ?1",
       ""},
      // Last: a round on the server tells that its rows are there.
      {"rounds", "outbox_rounds",
       "SELECT o.id, round, " + DateOf("started_day") + ", started_ms, " + DateOf("finished_day") +
           ", finished_ms, codes, trades, failures FROM outbox_rounds o JOIN rounds r ON "
           "r.round = o.id" +
           batch,
       ""},
  };
}

const std::vector<Outbox>& Outboxes() {
  static const std::vector<Outbox> outboxes = MakeOutboxes();
  return outboxes;
}

std::string InsertSql(const std::string& table) {
  for (const ClickHouseTable& known : ClickHouseTables()) {
    if (known.name == table) {
      return "INSERT INTO " + table + " (" + known.columns + ") FORMAT TabSeparated";
    }
  }
  return "";
}

}  // namespace

bool CreateClickHouseTables(ClickHouseClient& client, std::string& error) {
  std::string reply;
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
  // As the store's own connection: a process killed at any moment loses nothing committed.
  if (status.Ok()) status = queue->db_->Exec("PRAGMA synchronous=NORMAL");
  if (status.Ok()) status = queue->db_->Exec("BEGIN IMMEDIATE");
  if (status.Ok()) status = queue->db_->Exec(kOutboxSql);
  if (status.Ok()) status = queue->db_->Exec("COMMIT");
  if (!status.Ok()) {
    error = status.Message();
    return nullptr;
  }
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

bool ClickHouseQueue::SendBatch(size_t table, long long& sent) {
  const Outbox& outbox = Outboxes()[table];
  sent = 0;
  SqlStatement select;
  SqlStatus status = db_->Prepare(outbox.select, select);
  if (status.Ok()) status = select.Bind(static_cast<int64_t>(kQueueBatchRows));
  std::string rows;
  int64_t lastId = 0;
  while (status.Ok()) {
    status = select.Step();
    if (!status.Ok() || !status.Row()) break;
    lastId = select.ColumnInt64(0);
    const int columns = select.ColumnCount();
    for (int column = 1; column < columns; ++column) {
      if (select.ColumnIsNull(column)) {
        rows += "\\N";
      } else if (select.ColumnIsInteger(column)) {
        // Most fields: written straight from the integer, without a text copy.
        char digits[24];
        const auto written =
            std::to_chars(digits, digits + sizeof digits, select.ColumnInt64(column));
        rows.append(digits, written.ptr);
      } else {
        AppendTsvField(rows, select.ColumnView(column));
      }
      rows += '\t';
    }
    AppendTsvField(rows, identity_);
    rows += '\n';
    ++sent;
  }
  if (!status.Ok()) {
    error_ = "the queue: " + status.Message();
    return false;
  }
  if (sent == 0) return true;
  std::string reply;
  std::string failure;
  if (!client_.Run(InsertSql(outbox.table), rows, reply, failure)) {
    error_ = outbox.table + ": " + failure;
    sent = 0;
    return false;
  }
  // The server has the rows: they leave the queue (a failure here sends them again, which the
  // tables' identities make harmless).
  SqlStatement drop;
  status = db_->Exec("BEGIN IMMEDIATE");
  for (const std::string& sql :
       {outbox.dropSource, "DELETE FROM " + outbox.outbox + " WHERE id <= ?1"}) {
    if (!status.Ok() || sql.empty()) continue;
    status = db_->Prepare(sql, drop);
    if (status.Ok()) status = drop.Bind(lastId);
    if (status.Ok()) status = drop.Step();
  }
  if (status.Ok()) status = db_->Exec("COMMIT");
  if (!status.Ok()) {
    // The first failure is the one told; the rows stay queued either way.
    if (db_->InTransaction()) static_cast<void>(db_->Exec("ROLLBACK"));
    error_ = "the queue: " + status.Message();
    return false;
  }
  return true;
}

bool ClickHouseQueue::Send() {
  for (size_t table = 0; table < Outboxes().size(); ++table) {
    long long sent = kQueueBatchRows;
    while (sent == kQueueBatchRows) {
      if (!SendBatch(table, sent)) return false;
    }
  }
  error_.clear();
  return true;
}

long long ClickHouseQueue::Waiting() {
  std::string sql = "SELECT 0";
  for (const Outbox& outbox : Outboxes()) sql += " + (SELECT count(*) FROM " + outbox.outbox + ")";
  SqlStatement count;
  SqlStatus status = db_->Prepare(sql, count);
  if (status.Ok()) status = count.Step();
  if (!status.Ok() || !status.Row()) return -1;
  const long long waiting = count.ColumnInt64(0);
  return count.Reset().Ok() ? waiting : -1;
}

}  // namespace tenlevel::record
