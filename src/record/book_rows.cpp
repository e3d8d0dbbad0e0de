/*
 * Builds the SQL that stores a ten-level book as a book_rows row plus an optional names row, binds
 * a book's figures to it, and reads a book back from a query's columns. BookWriter::Prepare must
 * succeed before Write, and both statements stay bound to that connection. Write binds the place
 * into parameters 1 to 6, the nine single figures next, then each side's levels with levels 2
 * onwards as distances from level 1. BookFigureIntegers lists the integer figures in the same
 * order RowColumns names them, which is what ColumnBookFigures relies on when it reads consecutive
 * columns.
 */
#include "record/book_rows.h"

#include <vector>

#include "text/gbk.h"

namespace tenlevel::record {
namespace {

// The book_rows columns after day, in BookFigures' order.
std::string RowColumns() {
  std::string columns =
      "price_decimals, prev_close, field3, field4, field5, price, limit_up, limit_down, "
      "trade_price, trade_volume";
  for (const char* side : {"bid", "ask"}) {
    for (int level = 1; level <= kBookFigureLevels; ++level) {
      const std::string name = side + std::to_string(level);
      // Level 1 of a side keeps its price as "_price"; deeper levels are named "_below" for bids
      // and "_above" for asks, because they hold distances rather than prices.
      const char* distance = side[0] == 'b' ? "_below" : "_above";
      columns += ", " + name + (level == 1 ? "_price" : distance) + ", " + name + "_volume";
    }
  }
  return columns;
}

std::string InsertRowSql() {
  std::string sql =
      "INSERT OR REPLACE INTO book_rows(code, received_day, received_ms, quote_time, day, " +
      RowColumns() + ") VALUES(?1";
  // One placeholder per column: 5 place columns plus price_decimals make 6, the single figures
  // make 9, and each level adds a price and a volume on each of two sides; with 10 levels that is
  // ?1 to ?55.
  for (int i = 2; i <= 6 + 9 + 4 * kBookFigureLevels; ++i) sql += ", ?" + std::to_string(i);
  return sql + ")";
}

constexpr const char* kInsertNameSql =
    "INSERT OR REPLACE INTO names(code, received_day, received_ms, name) VALUES(?1, ?2, ?3, ?4)";

}  // namespace

SqlStatus BookWriter::Prepare(SqlDatabase& db) {
  SqlStatus status = db.Prepare(InsertRowSql(), insertRow_);
  if (status.Ok()) status = db.Prepare(kInsertNameSql, insertName_);
  return status;
}

SqlStatus BookWriter::Write(const BookPlace& place, const BookFigures& book, bool newName) {
  SqlStatus status = insertRow_.Bind(place.code, place.received.day, place.received.ms,
                                     place.quoteTime, place.day, book.priceDecimals);
  // Bind already filled parameters 1 to 6, so the figures start at 7.
  int index = 7;
  // Once one bind fails, the remaining calls do nothing, so `status` keeps the first error and
  // Step is never run.
  const auto bind = [&](int64_t value) {
    if (status.Ok()) status = insertRow_.BindAt(index++, value);
  };
  for (int64_t value : {book.prevClose, book.field3, book.field4, book.field5, book.price,
                        book.limitUp, book.limitDown, book.trade.price, book.trade.volume}) {
    bind(value);
  }
  // Levels 2 to 10 as their distance from level 1: a byte or two where a price takes three or
  // four. (The reader's prices are far inside int64_t: no difference overflows.)
  for (size_t level = 0; level < book.bids.size(); ++level) {
    // A bid level is stored as level 1's price minus its own: with prices 1050 and 1048, level 2
    // is stored as 2.
    bind(level == 0 ? book.bids[0].price : book.bids[0].price - book.bids[level].price);
    bind(book.bids[level].volume);
  }
  for (size_t level = 0; level < book.asks.size(); ++level) {
    bind(level == 0 ? book.asks[0].price : book.asks[level].price - book.asks[0].price);
    bind(book.asks[level].volume);
  }
  if (status.Ok()) status = insertRow_.Step();
  // The name row is written only after the book row is stored, so a failed book never leaves a
  // name behind.
  if (status.Ok() && newName) {
    status =
        insertName_.Bind(place.code, place.received.day, place.received.ms, GbkToUtf8(book.name));
    if (status.Ok()) status = insertName_.Step();
  }
  return status;
}

std::vector<int64_t*> BookFigureIntegers(BookFigures& book) {
  std::vector<int64_t*> numbers = {&book.prevClose, &book.field3,      &book.field4,
                                   &book.field5,    &book.price,       &book.limitUp,
                                   &book.limitDown, &book.trade.price, &book.trade.volume};
  for (auto* side : {&book.bids, &book.asks}) {
    for (auto& level : *side) {
      numbers.push_back(&level.price);
      numbers.push_back(&level.volume);
    }
  }
  return numbers;
}

BookFigures ColumnBookFigures(const SqlStatement& statement, int first) {
  BookFigures book;
  book.name = Utf8ToGbk(statement.ColumnText(first));
  // The price decimals sit right after the name, and the integers fill every column from first + 2
  // onwards.
  book.priceDecimals = static_cast<int>(statement.ColumnInt64(first + 1));
  int column = first + 2;
  for (int64_t* number : BookFigureIntegers(book)) {
    *number = statement.ColumnInt64(column++);
  }
  return book;
}

}  // namespace tenlevel::record
