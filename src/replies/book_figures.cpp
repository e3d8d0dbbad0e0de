/*
 * Parses the ten-level reply into integer figures and writes figures back as reply text. A reply
 * is accepted only when writing its figures reproduces it exactly. Prices become thousandths of a
 * yuan, and every price and level of one reply must carry the decimals of its previous close,
 * since mixed decimals could not be written back the same.
 */
#include "replies/book_figures.h"

#include <charconv>
#include <vector>

#include "replies/ten_level_book.h"

namespace tenlevel {
namespace {

// The code, the name and seven prices.
constexpr size_t kQuoteFields = 9;
// Keeping numbers below 10^18 means value * 10 + digit never overflows int64_t.
constexpr size_t kMaxIntegerDigits = 18;  // well inside int64_t

void AppendInt(std::string& out, int64_t value) {
  // 24 characters hold any int64_t, sign included.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendLevel(std::string& out, const BookLevelFigures& level, int decimals) {
  AppendMilliPrice(out, level.price, decimals);
  out.push_back('/');
  AppendInt(out, level.volume);
}

// "price/volume" with the book's decimals.
std::optional<BookLevelFigures> ReadLevel(std::string_view text, int decimals) {
  const size_t slash = text.find('/');
  if (slash == text.npos) return std::nullopt;
  const std::optional<MilliPrice> price = ReadMilliPrice(text.substr(0, slash));
  const std::optional<int64_t> volume = ReadPlainInteger(text.substr(slash + 1));
  // A level with other decimals than the book's is refused, because it would be written back with
  // the book's decimals.
  if (!price || price->decimals != decimals || !volume) return std::nullopt;
  return BookLevelFigures{price->milli, *volume};
}

template <size_t N>
bool ReadSide(const std::vector<std::string_view>& parts, int decimals,
              std::array<BookLevelFigures, N>& levels) {
  // Each side must have exactly N levels; one more or one fewer rejects the book.
  if (parts.size() != N) return false;
  for (size_t i = 0; i < N; ++i) {
    const std::optional<BookLevelFigures> level = ReadLevel(parts[i], decimals);
    if (!level) return false;
    levels[i] = *level;
  }
  return true;
}

}  // namespace

// For example, 12340 with 2 decimals gives "12.34" and 1234 with 3 gives "1.234". With 2 decimals
// the last digit is dropped, so 12345 gives "12.34".
void AppendMilliPrice(std::string& out, int64_t milli, int decimals) {
  if (milli < 0) {
    out.push_back('-');
    milli = -milli;
  }
  AppendInt(out, milli / 1000);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + milli % 1000 / 100));
  out.push_back(static_cast<char>('0' + milli % 100 / 10));
  if (decimals == 3) out.push_back(static_cast<char>('0' + milli % 10));
}

std::optional<int64_t> ReadPlainInteger(std::string_view text) {
  // The length and leading-zero checks come before the digit loop, so "007" and "" are refused
  // without being read.
  if (text.empty() || text.size() > kMaxIntegerDigits || (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<MilliPrice> ReadMilliPrice(std::string_view text) {
  const size_t point = text.find('.');
  if (point == text.npos) return std::nullopt;
  const std::string_view fraction = text.substr(point + 1);
  if (fraction.size() != 2 && fraction.size() != 3) return std::nullopt;
  const std::optional<int64_t> yuan = ReadPlainInteger(text.substr(0, point));
  // The cap on whole yuan keeps yuan * 1000 + milli well inside int64_t.
  if (!yuan || *yuan > 1'000'000'000'000) return std::nullopt;
  int64_t milli = 0;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    milli = milli * 10 + (c - '0');
  }
  // Two decimals are scaled to thousandths, so "12.34" gives 12*1000 + 340 = 12340 with decimals
  // 2.
  if (fraction.size() == 2) milli *= 10;
  return MilliPrice{*yuan * 1000 + milli, static_cast<int>(fraction.size())};
}

std::optional<BookFigures> ReadBookFigures(std::string_view reply) {
  const TenLevelBook parts = ReadTenLevels(reply);
  if (!parts.whole || parts.quote.size() != kQuoteFields) return std::nullopt;
  BookFigures book;
  book.code = parts.quote[0];
  book.name = parts.quote[1];
  const std::optional<MilliPrice> prevClose = ReadMilliPrice(parts.quote[2]);
  if (!prevClose) return std::nullopt;
  // The previous close sets the decimals, so the loop reads field 2 a second time, when i is 0.
  book.priceDecimals = prevClose->decimals;
  int64_t* const prices[] = {&book.prevClose, &book.field3,  &book.field4,   &book.field5,
                             &book.price,     &book.limitUp, &book.limitDown};
  for (size_t i = 0; i < std::size(prices); ++i) {
    const std::optional<MilliPrice> price = ReadMilliPrice(parts.quote[i + 2]);
    if (!price || price->decimals != book.priceDecimals) return std::nullopt;
    *prices[i] = price->milli;
  }
  const std::optional<BookLevelFigures> trade = ReadLevel(parts.trade, book.priceDecimals);
  if (!trade || !ReadSide(parts.bids, book.priceDecimals, book.bids) ||
      !ReadSide(parts.asks, book.priceDecimals, book.asks)) {
    return std::nullopt;
  }
  book.trade = *trade;
  // What reads but would not be written back the same (a name holding a marker) is no book.
  if (WriteBookFigures(book) != reply) return std::nullopt;
  return book;
}

std::string WriteBookFigures(const BookFigures& book) {
  const int decimals = book.priceDecimals;
  std::string out;
  // Only a capacity hint; a longer reply still grows the string.
  out.reserve(400);
  out += book.code;
  out.push_back(',');
  out += book.name;
  for (int64_t price : {book.prevClose, book.field3, book.field4, book.field5, book.price,
                        book.limitUp, book.limitDown}) {
    out.push_back(',');
    AppendMilliPrice(out, price, decimals);
  }
  out.push_back('|');
  for (size_t i = 0; i < book.bids.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendLevel(out, book.bids[i], decimals);
  }
  out.push_back('[');
  AppendLevel(out, book.trade, decimals);
  out.push_back(']');
  for (size_t i = 0; i < book.asks.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendLevel(out, book.asks[i], decimals);
  }
  return out;
}

}  // namespace tenlevel
