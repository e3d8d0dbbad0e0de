#pragma once
// A ten-level book (replies/book_figures.h) as the columns of a books row (record/schema.h),
// kBookFigureColumns in their order: the name as UTF-8 text, every other figure an integer.

#include <string>

#include "record/sqlite_db.h"
#include "replies/book_figures.h"

namespace tenlevel::record {

// The number of columns a book's figures take.
inline constexpr int kBookFigureCount = 11 + 4 * kBookFigureLevels;

// "INSERT OR REPLACE INTO books(code, received_at, quote_time, day, <the figures>) VALUES(?1,
// ...)": the row's first four columns, then the figures from parameter 5 on (a book of the same
// code and millisecond is replaced).
std::string InsertBookSql();

// Binds `book` to parameters `first` to `first` + kBookFigureCount - 1 of `statement`, the name
// converted from GBK to UTF-8. Fails as SqlStatement::BindAt fails.
SqlStatus BindBookFigures(SqlStatement& statement, int first, const BookFigures& book);

// The book of the current row's columns `first` onwards (0-based), the name converted back to GBK.
// Only while the statement's last Step has a row.
BookFigures ColumnBookFigures(const SqlStatement& statement, int first);

}  // namespace tenlevel::record
