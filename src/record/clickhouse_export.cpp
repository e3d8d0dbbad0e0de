#include "record/clickhouse_export.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>

#include "record/book_rows.h"
#include "record/market_day.h"
#include "record/record_store.h"
#include "record/schema.h"
#include "record/sqlite_db.h"
#include "record/statements.h"
#include "record/tab_separated.h"
#include "text/gbk.h"

namespace tenlevel::record {
namespace {

bool AllDigits(const std::string& text, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Only these forms are put into a query (and a day that DayNumber reads): the store's text is
// never pasted into SQL.
bool IsCodeText(const std::string& text) { return text.size() == 6 && AllDigits(text, 0, 6); }

using TsvRow = std::vector<TsvField>;

// An integer field; nullopt for NULL or anything else.
std::optional<int64_t> Integer(const TsvField& field) {
  int64_t value = 0;
  if (!field) return std::nullopt;
  const char* end = field->data() + field->size();
  const auto [at, failure] = std::from_chars(field->data(), end, value);
  if (failure != std::errc() || at != end) return std::nullopt;
  return value;
}

// A books row of the store (code, received day and ms, quote time, day, then kBookFigureColumns)
// as the book and its place; nullopt when a field does not read.
std::optional<BookFigures> BookOf(const TsvRow& row, BookPlace& place) {
  constexpr size_t kFirst = 5;  // the name
  if (row.size() != kFirst + 2 + 9 + 4 * kBookFigureLevels || !row[0] || !row[kFirst]) {
    return std::nullopt;
  }
  BookFigures book;
  book.code = *row[0];
  book.name = Utf8ToGbk(*row[kFirst]);
  std::vector<int64_t> numbers;
  for (size_t i = kFirst + 1; i < row.size(); ++i) {
    const std::optional<int64_t> number = Integer(row[i]);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  const std::optional<int64_t> receivedDay = Integer(row[1]);
  const std::optional<int64_t> receivedMs = Integer(row[2]);
  const std::optional<int64_t> day = Integer(row[4]);
  if (!receivedDay || !receivedMs || !day) return std::nullopt;
  place = BookPlace{*row[0], DayStamp{*receivedDay, *receivedMs},
                    row[3] ? QuoteTimeMs(*row[3]) : std::nullopt, *day};
  size_t at = 0;
  book.priceDecimals = static_cast<int>(numbers[at++]);
  for (int64_t* figure : BookFigureIntegers(book)) *figure = numbers[at++];
  return book;
}

// Runs `sql` and hands each row of its TabSeparated reply to `take`. False with `error` set on a
// failure of the server, a row that does not read, or `take`'s failure.
bool ForEachRow(ClickHouseClient& client, const std::string& sql,
                const std::function<bool(TsvRow&)>& take, std::string& error) {
  std::string reply;
  if (!client.Run(sql + " FORMAT TabSeparated", "", reply, error)) return false;
  for (size_t at = 0; at < reply.size();) {
    size_t end = reply.find('\n', at);
    if (end == std::string::npos) end = reply.size();
    std::optional<TsvRow> row = ReadTsvRow(std::string_view(reply).substr(at, end - at));
    at = end + 1;
    if (!row) {
      error = "the server sent a row that does not read";
      return false;
    }
    if (!take(*row)) return false;
  }
  return true;
}

// Binds `row`'s fields to `statement` from parameter 1 on (NULL for "\N"; a field in `blobs`, by
// index, as a blob) and steps it.
bool InsertRow(SqlStatement& statement, const TsvRow& row, std::initializer_list<size_t> blobs,
               std::string& error) {
  SqlStatus status = statement.Bind(std::optional<int64_t>());
  for (size_t i = 0; i < row.size() && status.Ok(); ++i) {
    const int index = static_cast<int>(i) + 1;
    if (!row[i]) continue;  // NULL, as Bind left it
    status = std::find(blobs.begin(), blobs.end(), i) != blobs.end()
                 ? statement.BindAt(index, SqlBlob{*row[i]})
                 : statement.BindAt(index, *row[i]);
  }
  if (status.Ok()) status = statement.Step();
  if (!status.Ok()) error = status.Message();
  return status.Ok();
}

// Runs `sql` (no ORDER BY of its own) in pieces of `rows` rows ordered by `order`, one after
// another, and hands each row to `take`, as ForEachRow does. The order must name a row's whole
// identity, so that the pieces neither overlap nor leave a row out.
bool ForEachRowInPieces(ClickHouseClient& client, const std::string& sql, const std::string& order,
                        long long rows, const std::function<bool(TsvRow&)>& take,
                        std::string& error) {
  rows = std::max(rows, 1LL);
  for (long long offset = 0;; offset += rows) {
    long long got = 0;
    if (!ForEachRow(
            client,
            sql + " ORDER BY " + order + " LIMIT " + std::to_string(rows) + " OFFSET " +
                std::to_string(offset),
            [&](TsvRow& row) {
              ++got;
              return take(row);
            },
            error)) {
      return false;
    }
    if (got < rows) return true;
  }
}

class DayCopy {
 public:
  DayCopy(ClickHouseClient& client, SqlDatabase& db, std::string day, const ExportPieces& pieces,
          ExportReport& report, std::string& error)
      : client_(client),
        db_(db),
        day_(std::move(day)),
        pieces_(pieces),
        report_(report),
        error_(error) {}

  bool Code(const std::string& code) {
    const std::string where = " FINAL WHERE day = '" + day_ + "' AND code = '" + code + "'";
    SqlStatement trades, replies;
    BookWriter books;
    if (!Prepare(kInsertTradeSql, trades) || !Prepare(kInsertReplySql, replies)) return false;
    if (const SqlStatus status = books.Prepare(db_); !status.Ok()) {
      error_ = status.Message();
      return false;
    }
    std::optional<std::string> lastName;  // of the code's previous book
    return ForEachRowInPieces(
               client_,
               "SELECT code, toYYYYMMDD(day), time, field1, price, volume, size_figure, field6, "
               "field7, direction FROM trades" +
                   where,
               "time, field1, price, volume, size_figure, field6, field7, direction",
               pieces_.tradeRows,
               [&](TsvRow& row) {
                 return Count(report_.trades, InsertRow(trades, row, {}, error_));
               },
               error_) &&
           ForEachRowInPieces(
               client_,
               std::string("SELECT code, toYYYYMMDD(received_day), received_ms, quote_time, "
                           "toYYYYMMDD(day), ") +
                   kBookFigureColumns + " FROM books" + where,
               "received_day, received_ms, recorder", pieces_.bookRows,
               [&](TsvRow& row) {
                 BookPlace place;
                 const std::optional<BookFigures> book = BookOf(row, place);
                 if (!book) {
                   error_ = "the server sent a book that does not read";
                   return false;
                 }
                 const SqlStatus status = books.Write(place, *book, lastName != book->name);
                 if (!status.Ok()) error_ = status.Message();
                 lastName = book->name;
                 return Count(report_.books, status.Ok());
               },
               error_) &&
           ForEachRowInPieces(
               client_,
               "SELECT code, query, page, toYYYYMMDD(received_day), received_ms, body FROM "
               "replies FINAL WHERE received_day IN " +
                   ArrivalDays() + " AND code = '" + code + "'",
               "received_day, received_ms, query, page, recorder", pieces_.replyRows,
               [&](TsvRow& row) {
                 if (row[2] == "0") row[2].reset();  // no page: NULL
                 return Count(report_.replies, InsertRow(replies, row, {5}, error_));
               },
               error_);
  }

  bool DayRows() {
    SqlStatement offsets, rounds;
    if (!Prepare("INSERT INTO clock_offsets(received_day, offset_ms) VALUES(?1, ?2)", offsets) ||
        !Prepare("INSERT INTO rounds(started_day, started_ms, finished_day, finished_ms, codes, "
                 "trades, failures) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 rounds)) {
      return false;
    }
    long long ignored = 0;
    return ForEachRow(
               client_,
               "SELECT toYYYYMMDD(received_day), min(offset_ms) FROM clock_offsets WHERE "
               "received_day IN " +
                   ArrivalDays() + " GROUP BY received_day",
               [&](TsvRow& row) { return Count(ignored, InsertRow(offsets, row, {}, error_)); },
               error_) &&
           ForEachRow(
               client_,
               "SELECT toYYYYMMDD(started_day), started_ms, toYYYYMMDD(finished_day), "
               "finished_ms, codes, trades, failures FROM rounds FINAL WHERE started_day IN " +
                   ArrivalDays() + " ORDER BY started_day, started_ms, recorder, round",
               [&](TsvRow& row) {
                 return Count(report_.rounds, InsertRow(rounds, row, {}, error_));
               },
               error_);
  }

 private:
  // The dates the day's books arrived on (the market's day and the calendar's may differ): the
  // raw replies, clock offsets and rounds of those dates go with the day.
  std::string ArrivalDays() const {
    return "(SELECT DISTINCT received_day FROM books WHERE day = '" + day_ + "')";
  }
  bool Prepare(std::string_view sql, SqlStatement& statement) {
    const SqlStatus status = db_.Prepare(sql, statement);
    if (!status.Ok()) error_ = status.Message();
    return status.Ok();
  }
  static bool Count(long long& count, bool ok) {
    count += ok ? 1 : 0;
    return ok;
  }

  ClickHouseClient& client_;
  SqlDatabase& db_;
  const std::string day_;
  const ExportPieces& pieces_;
  ExportReport& report_;
  std::string& error_;
};

// The day's codes (of its trades or books), in order.
bool DayCodes(ClickHouseClient& client, const std::string& day, std::vector<std::string>& codes,
              std::string& error) {
  for (const char* table : {"trades", "books"}) {
    if (!ForEachRow(
            client,
            std::string("SELECT DISTINCT code FROM ") + table + " WHERE day = '" + day + "'",
            [&](TsvRow& row) {
              if (row.size() == 1 && row[0] && IsCodeText(*row[0])) codes.push_back(*row[0]);
              return true;
            },
            error)) {
      return false;
    }
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return true;
}

// One text the store gives back for `sql` (its first row's first field); "" when none.
bool OneText(ClickHouseClient& client, const std::string& sql, std::string& text,
             std::string& error) {
  return ForEachRow(
      client, sql,
      [&](TsvRow& row) {
        if (text.empty() && !row.empty() && row[0]) text = *row[0];
        return true;
      },
      error);
}

bool Copy(ClickHouseClient& client, const std::vector<std::string>& codes, const std::string& path,
          const std::string& programVersion, const ExportPieces& pieces, ExportReport& report,
          std::string& error) {
  std::string serviceUrl;
  if (!OneText(client, "SELECT value FROM meta FINAL WHERE key = 'service_url' LIMIT 1", serviceUrl,
               error)) {
    return false;
  }
  // The recording's tables and meta, as the recorder makes them.
  if (!RecordStore::Open(path, {programVersion, serviceUrl, false}, error)) return false;
  SqlStatus status;
  std::unique_ptr<SqlDatabase> db = SqlDatabase::Open(path, SqlAccess::kReadWriteCreate, status);
  if (db) status = db->Exec("BEGIN IMMEDIATE");
  if (!status.Ok()) {
    error = status.Message();
    return false;
  }
  DayCopy copy(client, *db, report.day, pieces, report, error);
  for (const std::string& code : codes) {
    if (!copy.Code(code)) return false;
  }
  if (!copy.DayRows()) return false;
  report.codes = static_cast<long long>(codes.size());
  status = db->Exec("COMMIT");
  // A rollback journal, not a write-ahead log: the copy is one file, whole when closed, which a
  // reader may open read-only anywhere.
  if (status.Ok()) status = db->Exec("PRAGMA journal_mode=DELETE");
  if (!status.Ok()) error = status.Message();
  return status.Ok();
}

}  // namespace

bool ExportDay(ClickHouseClient& client, const std::string& day,
               const std::vector<std::string>& codes, const std::string& path,
               const std::string& programVersion, ExportReport& report, std::string& error,
               const ExportPieces& pieces) {
  report = ExportReport{};
  std::error_code ignored;
  if (std::filesystem::exists(path, ignored) && std::filesystem::file_size(path, ignored) != 0) {
    error = "exists: the export writes a new recording";
    return false;
  }
  if (!day.empty() && !DayNumber(day)) {
    error = "not a day YYYY-MM-DD: " + day;
    return false;
  }
  for (const std::string& code : codes) {
    if (!IsCodeText(code)) {
      error = "not a six-digit code: " + code;
      return false;
    }
  }
  report.day = day;
  if (report.day.empty() &&
      !OneText(client, "SELECT toString(max(day)) FROM books HAVING count() > 0", report.day,
               error)) {
    return false;
  }
  std::vector<std::string> chosen = codes;
  if (!report.day.empty() && chosen.empty() && !DayCodes(client, report.day, chosen, error)) {
    return false;
  }
  if (report.day.empty() || chosen.empty()) {
    error = report.day.empty() ? "the store holds no book" : "the store holds nothing of " + day;
    return false;
  }
  if (!Copy(client, chosen, path, programVersion, pieces, report, error)) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
    return false;
  }
  return true;
}

}  // namespace tenlevel::record
