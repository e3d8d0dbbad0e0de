#pragma once
// The ten-level reply as typed figures, and the reply written back from them:
//
//   code,name,prevClose,f3,f4,f5,price,limitUp,limitDown|b1,...,b10[tradePrice/tradeVolume]a1,...,a10
//
// with every level "price/volume". Prices are whole thousandths of a yuan; every price of one
// reply is written with the same decimals (two or three), the reply's price decimals. A level the
// service shows as empty is price 0, volume 0 ("0.00/0").
//
// A reply reads into figures only when WriteBookFigures gives it back byte for byte: so figures
// read from a reply lose nothing of it, and a reply that does not read is kept as it came by
// whoever stores it. Pure and thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tenlevel {

inline constexpr int kBookFigureLevels = 10;

struct BookLevelFigures {
  int64_t price = 0;  // thousandths of a yuan
  int64_t volume = 0;
  bool operator==(const BookLevelFigures&) const = default;
};

struct BookFigures {
  std::string code;  // as sent
  std::string name;  // GBK, as sent
  int priceDecimals = 2;
  // The quote part's prices, fields 2 to 8: previous close, fields 3 to 5 (which the service does
  // not name), price, limit up, limit down.
  int64_t prevClose = 0;
  int64_t field3 = 0;
  int64_t field4 = 0;
  int64_t field5 = 0;
  int64_t price = 0;
  int64_t limitUp = 0;
  int64_t limitDown = 0;
  BookLevelFigures trade;                                  // the last trade
  std::array<BookLevelFigures, kBookFigureLevels> bids{};  // best first
  std::array<BookLevelFigures, kBookFigureLevels> asks{};  // best first

  bool operator==(const BookFigures&) const = default;
};

// The figures of `reply`; nullopt unless WriteBookFigures of them is `reply` again.
std::optional<BookFigures> ReadBookFigures(std::string_view reply);

// The reply text of `book`.
std::string WriteBookFigures(const BookFigures& book);

// A price in thousandths of a yuan with `decimals` (2 or 3) decimals: "12.34", "1.234". A price
// with two decimals is written rounded down to whole fen. Negative prices are written with "-".
void AppendMilliPrice(std::string& out, int64_t milli, int decimals);

// A price text of digits (no leading zero but a lone "0"), a point and two or three decimals, as
// thousandths of a yuan, with its decimals; nullopt for any other text.
struct MilliPrice {
  int64_t milli = 0;
  int decimals = 0;
};
std::optional<MilliPrice> ReadMilliPrice(std::string_view text);

// A whole number of ASCII digits without a sign or a leading zero ("0" itself is one), at most 18
// digits; nullopt for any other text. Such a number is written back by std::to_string exactly.
std::optional<int64_t> ReadPlainInteger(std::string_view text);

}  // namespace tenlevel
