#pragma once
// A ten-level book (replies/book_figures.h) as the recording stores it (record/schema.h): a row of
// book_rows (each side's levels 2 to 10 as their distance from level 1) and, when the book brings
// the code a name it did not have, a row of names; read back through the books view, whose
// columns after day are kBookFigureColumns: the name as UTF-8 text, every other figure an integer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/market_day.h"
#include "record/sqlite_db.h"
#include "replies/book_figures.h"

namespace tenlevel::record {

// Where and when a book was recorded.
struct BookPlace {
  std::string_view code;
  DayStamp received;                 // its arrival
  std::optional<int64_t> quoteTime;  // the quote line's time, ms since midnight; none: NULL
  int64_t day = 0;                   // the trading day, YYYYMMDD
};

// The statements that store books, prepared on one connection.
class BookWriter {
 public:
  // Prepares the inserts on `db`, which must hold the tables of schema.h. Fails as Prepare fails.
  SqlStatus Prepare(SqlDatabase& db);

  // Stores `book` at `place` (a book of the same code and millisecond is replaced), and its name
  // as well when `newName` (the code's first book, or one whose name differs from the code's
  // previous book's). The name is stored as UTF-8. Fails as the statements fail.
  SqlStatus Write(const BookPlace& place, const BookFigures& book, bool newName);

 private:
  SqlStatement insertRow_;
  SqlStatement insertName_;
};

// The integer figures of `book` in the books view's column order (kBookFigureColumns after the
// name and the price decimals), to read them into. The pointers live as long as `book`.
std::vector<int64_t*> BookFigureIntegers(BookFigures& book);

// The book of the current row's columns `first` onwards (0-based) of a read of the books view
// (kBookFigureColumns), the name converted back to GBK. Only while the statement's last Step has a
// row.
BookFigures ColumnBookFigures(const SqlStatement& statement, int first);

}  // namespace tenlevel::record
