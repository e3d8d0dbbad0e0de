#include "record/book_rows.h"

#include <vector>

#include "record/schema.h"
#include "text/gbk.h"

namespace tenlevel::record {
namespace {

// The integer figures of `book` in column order, as pointers so that one list serves both ways.
template <typename Book, typename Number>
std::vector<Number*> Integers(Book& book) {
  std::vector<Number*> numbers = {&book.prevClose, &book.field3,      &book.field4,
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

}  // namespace

std::string InsertBookSql() {
  std::string params;
  for (int i = 5; i < 5 + kBookFigureCount; ++i) params += ", ?" + std::to_string(i);
  return std::string("INSERT OR REPLACE INTO books(code, received_at, quote_time, day, ") +
         kBookFigureColumns + ") VALUES(?1, ?2, ?3, ?4" + params + ")";
}

SqlStatus BindBookFigures(SqlStatement& statement, int first, const BookFigures& book) {
  SqlStatus status = statement.BindAt(first, GbkToUtf8(book.name));
  if (status.Ok()) status = statement.BindAt(first + 1, book.priceDecimals);
  int index = first + 2;
  for (const int64_t* number : Integers<const BookFigures, const int64_t>(book)) {
    if (status.Ok()) status = statement.BindAt(index++, *number);
  }
  return status;
}

BookFigures ColumnBookFigures(const SqlStatement& statement, int first) {
  BookFigures book;
  book.name = Utf8ToGbk(statement.ColumnText(first));
  book.priceDecimals = static_cast<int>(statement.ColumnInt64(first + 1));
  int column = first + 2;
  for (int64_t* number : Integers<BookFigures, int64_t>(book)) {
    *number = statement.ColumnInt64(column++);
  }
  return book;
}

}  // namespace tenlevel::record
