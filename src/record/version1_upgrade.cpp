/*
 * Converts a version-1 recording row by row inside the caller's transaction: the old tables are
 * renamed, the current schema is created, and then books, trades, replies and clock offsets are
 * converted in that order before the old tables are dropped. The order matters: Books fills
 * `decimals_`, which the reply checks in Replies need, and Trades fills the trades table that Held
 * searches. Replies collects the per-day clock gaps that ClockOffsets writes. Every database call
 * goes through Ok, which keeps only the first failure, so the chain in Run stops at the first
 * false.
 */
#include "record/version1_upgrade.h"

#include <map>
#include <optional>
#include <vector>

#include "record/book_rows.h"
#include "record/compressed.h"
#include "record/market_day.h"
#include "record/schema.h"
#include "record/statements.h"
#include "record/tick_records.h"
#include "record/version2_upgrade.h"
#include "text/gbk.h"

namespace tenlevel::record {
namespace {

// The version-1 tables move aside, the current ones are made beside them.
constexpr const char* kMoveVersion1Aside =
    "DROP INDEX IF EXISTS books_by_code_time;"
    "ALTER TABLE trades RENAME TO v1_trades;"
    "ALTER TABLE books RENAME TO v1_books;"
    "ALTER TABLE replies RENAME TO v1_replies;"
    "ALTER TABLE rounds RENAME TO v1_rounds;";
constexpr const char* kDropVersion1 =
    "DROP TABLE v1_trades; DROP TABLE v1_books; DROP TABLE v1_replies; DROP TABLE v1_rounds;";

// One conversion's statements; every call returns false on the first failure, which `status_`
// keeps.
class Version1Upgrade {
 public:
  // The stop token is held by reference, so it must outlive the conversion.
  Version1Upgrade(SqlDatabase& db, UpgradeReport& report, const std::stop_token& stop)
      : db_(db), report_(report), stop_(stop) {}

  bool Run() {
    // The current schema can only be created after the rename, because its tables take the same
    // names; the rounds are copied in SQL, and the two shared statements are prepared once before
    // any loop uses them.
    return Ok(db_.Exec(kMoveVersion1Aside)) && Ok(db_.Exec(kSchemaSql)) &&
           Ok(db_.Exec(CopyRoundsSql("v1_rounds").c_str())) &&
           Ok(db_.Prepare(kInsertReplySql, insertReply_)) &&
           Ok(db_.Prepare(kFindTradeSql, findTrade_)) && Ok(books_.Prepare(db_)) && Books() &&
           Trades() && Replies() && ClockOffsets() && Ok(db_.Exec(kDropVersion1));
  }

  const SqlStatus& Status() const { return status_; }

 private:
  // A version-1 text that the recorder always wrote in one form, read; false with the failure
  // kept when it does not read.
  template <typename Value>
  bool Read(const std::optional<Value>& value, std::string_view what, std::string_view text) {
    // A value that does not read is reported through Ok as status 1, so it becomes the kept
    // failure like any database error.
    if (!value) {
      // SQLITE_ERROR: the file is not what a version-1 recorder wrote.
      Ok(SqlStatus(1, "a " + std::string(what) + " that does not read: " + std::string(text)));
    }
    return value.has_value();
  }

  // A successful status becomes "interrupted" when a stop was requested. Once a failure is kept,
  // every later call returns false, even for a successful status, and the failure is never
  // replaced by a later one.
  bool Ok(SqlStatus status) {
    // SQLITE_INTERRUPT: a stop asked for between two statements ends the conversion as well.
    if (status.Ok() && stop_.stop_requested()) status = SqlStatus(9, "interrupted");
    if (!status.Ok() && status_.Ok()) status_ = std::move(status);
    return status_.Ok();
  }

  // A reply with `page` 0 stores no page number (NULL).
  bool InsertReply(std::string_view code, std::string_view query, int64_t page,
                   const DayStamp& received, std::string_view body) {
    // The body is compressed and bound as a blob; when `page` is 0, parameter 3 is skipped.
    return Ok(insertReply_.Bind(code, query)) && (page == 0 || Ok(insertReply_.BindAt(3, page))) &&
           Ok(insertReply_.BindAt(4, received.day)) && Ok(insertReply_.BindAt(5, received.ms)) &&
           Ok(insertReply_.BindAt(6, SqlBlob{Compress(body)})) && Ok(insertReply_.Step());
  }

  // Every book in time order per code: typed when it reads and changed, else raw.
  bool Books() {
    SqlStatement read;
    // Ordering by code, then arrival, lets each book be compared with the one before it of the
    // same code. A NULL day falls back to the date part of the arrival time.
    if (!Ok(db_.Prepare("SELECT code, received_at, body, quote_time, "
                        "coalesce(day, substr(received_at, 1, 10)) FROM v1_books "
                        "ORDER BY code, received_at",
                        read))) {
      return false;
    }
    std::string lastCode;
    int64_t lastDay = 0;
    std::optional<BookFigures> last;
    SqlStatus step;
    while (Ok(step = read.Step()) && step.Row()) {
      const std::string code = read.ColumnText(0);
      const std::string receivedAt = read.ColumnText(1);
      const std::string body = read.ColumnText(2);
      const std::string dayText = read.ColumnText(4);
      const std::optional<DayStamp> received = DayStampOf(receivedAt);
      const std::optional<int64_t> day = DayNumber(dayText);
      if (!Read(received, "book's arrival time", receivedAt) || !Read(day, "day", dayText)) {
        return false;
      }
      // A book is stored typed only if it reads, carries the row's own code, and has a name that
      // survives a GBK to UTF-8 and back round trip unchanged; otherwise the whole reply is kept
      // raw.
      std::optional<BookFigures> figures = ReadBookFigures(body);
      if (figures &&
          (figures->code != code || Utf8ToGbk(GbkToUtf8(figures->name)) != figures->name)) {
        figures.reset();
      }
      // A raw book does not clear `last`; only a change of code does. The first typed book of each
      // code therefore always differs from `last`.
      if (code != lastCode) last.reset();
      lastCode = code;
      if (!figures) {
        ++report_.rawBooks;
        if (!InsertReply(code, "ten", 0, *received, body)) return false;
        continue;
      }
      // A new day of the code starts with its own book.
      if (last && lastDay == *day && *last == *figures) {
        // A book equal to the last typed book of the same code and day is counted and not stored
        // again.
        ++report_.sameBooks;
        continue;
      }
      const BookPlace place{code, *received, QuoteTimeMs(read.ColumnText(3)), *day};
      // The last argument is true for the code's first typed book and for each typed book whose
      // name differs from the previous typed one.
      if (!Ok(books_.Write(place, *figures, !last || last->name != figures->name))) return false;
      ++report_.books;
      // Replies uses these decimals to write trades back when checking whether a reply can be
      // rebuilt.
      decimals_[code] = figures->priceDecimals;
      last = std::move(figures);
      lastDay = *day;
    }
    return status_.Ok();
  }

  bool Trades() {
    SqlStatement read;
    SqlStatement insert;
    // Reading in rowid order keeps the trades in the order the version-1 recorder inserted them.
    if (!Ok(db_.Prepare("SELECT code, day, field1, time, price, volume, size_figure, field6, "
                        "field7, direction FROM v1_trades ORDER BY rowid",
                        read)) ||
        !Ok(db_.Prepare(kInsertTradeSql, insert))) {
      return false;
    }
    SqlStatus step;
    while (Ok(step = read.Step()) && step.Row()) {
      const std::string code = read.ColumnText(0);
      const std::string dayText = read.ColumnText(1);
      const std::optional<int64_t> day = DayNumber(dayText);
      if (!Read(day, "trade's day", dayText)) return false;
      // The columns are taken in RecordedTrade's order: field1, time, price, volume, size figure,
      // field6, field7, direction.
      const RecordedTrade trade{read.ColumnText(2),  read.ColumnText(3),  read.ColumnText(4),
                                read.ColumnInt64(5), read.ColumnInt64(6), read.ColumnText(7),
                                read.ColumnText(8),  read.ColumnText(9)};
      const std::optional<TradeRow> row = TradeRowOf(trade);
      if (!row) {
        ++report_.rawTrades;
        // A trade that does not type is kept as a raw "trade" reply at its day and ms 0, its text
        // written by TradeRecordText.
        if (!InsertReply(code, "trade", 0, DayStamp{*day, 0}, TradeRecordText(trade))) {
          return false;
        }
        continue;
      }
      if (!Ok(insert.Bind(code, *day, row->timeMs, row->field1, row->price, row->volume,
                          row->sizeFigure, row->field6, row->field7, row->direction)) ||
          !Ok(insert.Step())) {
        return false;
      }
      ++report_.trades;
    }
    return status_.Ok();
  }

  // Each raw reply: kept unless its trades give it back; tick replies give clock samples.
  bool Replies() {
    SqlStatement read;
    if (!Ok(db_.Prepare("SELECT code, query, page, received_at, body FROM v1_replies "
                        "ORDER BY rowid",
                        read))) {
      return false;
    }
    SqlStatus step;
    while (Ok(step = read.Step()) && step.Row()) {
      ++report_.replies;
      const std::string code = read.ColumnText(0);
      const std::string query = read.ColumnText(1);
      const int64_t page = read.ColumnInt64(2);
      const std::string receivedAt = read.ColumnText(3);
      const std::string body = read.ColumnText(4);
      const std::optional<DayStamp> received = DayStampOf(receivedAt);
      if (!Read(received, "reply's arrival time", receivedAt)) return false;
      const auto decimals = decimals_.find(code);
      TickTrades content;
      bool rebuilds = false;
      // A reply can only be rebuilt when its code had a typed book, since the prices need that
      // book's decimals. A page reply whose header does not read leaves `content` empty.
      if (query == "ticks") {
        content = ReadTicksReply(body);
        rebuilds = content.whole && decimals != decimals_.end() &&
                   TicksRebuild(body, content.trades, decimals->second);
      } else if (query == "page" && ReadTickPageReply(body, content)) {
        rebuilds = content.whole && decimals != decimals_.end() &&
                   PageRebuilds(body, content.trades, decimals->second);
      }
      // Only the smallest gap of each arrival day is kept. For example, gaps of 1200 ms and 800 ms
      // on one day leave 800.
      if (const std::optional<int64_t> gap =
              ClockGapMs(query, static_cast<int>(page), receivedAt, content.trades)) {
        auto [at, added] = offsets_.emplace(received->day, *gap);
        if (!added) at->second = std::min(at->second, *gap);
      }
      // A reply is dropped only if it rebuilds byte for byte and every one of its trades is found
      // in the trades table. The loop stops at the first trade that is not found.
      bool held = rebuilds;
      for (const RecordedTrade& trade : content.trades) {
        if (!held) break;
        if (!Held(code, trade, held)) return false;
      }
      if (held) continue;
      ++report_.keptReplies;
      // A kept reply stores its page only when the page is positive.
      if (!InsertReply(code, query, page > 0 ? page : 0, *received, body)) return false;
    }
    return status_.Ok();
  }

  // Whether `trade` is in the trades table under one of the code's days: a reply whose trades
  // were never stored (a fill that did not complete) is kept.
  bool Held(const std::string& code, const RecordedTrade& trade, bool& held) {
    // The answer goes to `held`; the return value is false only on a failure. A trade that does
    // not type counts as not held.
    held = false;
    const std::optional<TradeRow> row = TradeRowOf(trade);
    if (!row) return true;
    auto days = days_.find(code);
    // A code's trade days are read once and cached, which works because Trades has already filled
    // the table by this point. The loop ends at the first status that is not a row, and Ok then
    // checks whether that status was an error.
    if (days == days_.end()) {
      SqlStatement read;
      std::vector<int64_t> found;
      SqlStatus step = db_.Prepare("SELECT DISTINCT day FROM trades WHERE code = ?1", read);
      if (step.Ok()) step = read.Bind(code);
      while (step.Ok() && (step = read.Step()).Row()) found.push_back(read.ColumnInt64(0));
      if (!Ok(step)) return false;
      days = days_.emplace(code, std::move(found)).first;
    }
    for (int64_t day : days->second) {
      if (!Ok(findTrade_.Bind(code, day, row->timeMs, row->field1, row->price, row->volume,
                              row->sizeFigure, row->field6, row->field7, row->direction))) {
        return false;
      }
      const SqlStatus step = findTrade_.Step();
      if (!Ok(step)) return false;
      if (step.Row()) {
        held = true;
        // The statement is reset after a match so it can be bound again for the next trade.
        return Ok(findTrade_.Reset());
      }
    }
    return true;
  }

  bool ClockOffsets() {
    SqlStatement insert;
    if (!Ok(db_.Prepare("INSERT INTO clock_offsets(received_day, offset_ms) VALUES(?1, ?2)",
                        insert))) {
      return false;
    }
    // `offsets_` is an ordered map, so one row is written for each arrival day, in day order.
    for (const auto& [day, offset] : offsets_) {
      if (!Ok(insert.Bind(day, offset)) || !Ok(insert.Step())) return false;
    }
    return true;
  }

  SqlDatabase& db_;
  UpgradeReport& report_;
  const std::stop_token& stop_;
  SqlStatus status_;
  SqlStatement insertReply_;
  SqlStatement findTrade_;
  BookWriter books_;
  std::map<std::string, std::vector<int64_t>> days_;  // per code: the days of its trades
  std::map<std::string, int, std::less<>> decimals_;  // per code: its latest typed book's
  std::map<int64_t, int64_t> offsets_;                // per day of arrival
};

}  // namespace

SqlStatus UpgradeVersion1Tables(SqlDatabase& db, UpgradeReport& report,
                                const std::stop_token& stop) {
  Version1Upgrade upgrade(db, report, stop);
  // Run's result is not needed here, because Status holds the same first failure.
  upgrade.Run();
  return upgrade.Status();
}

}  // namespace tenlevel::record
