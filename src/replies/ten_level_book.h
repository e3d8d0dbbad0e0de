#pragma once
// The ten-level reply, read into its four parts and their fields exactly as the service sent them:
//
//   code,name,prevClose,open,high,low,price,limitUp,limitDown|b1,...,b10[trade]a1,...,a10
//
// The parts are cut as the ten-level display cuts them: the quote part before the first "|", the
// bid part between that "|" and the first "[" after it, the trade between the first "[" of the
// reply and the first "]" after it, and the ask part after the last "]". A part whose markers are
// not found is empty. Markers are never matched on the second byte of a double-byte character.
// The quote, bid and ask parts are split at ",": an empty part has no fields, adjacent commas give
// an empty field, and a comma at the end of a part gives no empty last field. Nothing is
// converted; each consumer reads the numbers and limits it needs.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tenlevel {

template <typename Text>
struct BasicTenLevelBook {
  std::vector<Text> quote;  // 0 code, 1 name, 2 previous close, 6 price, 7 limit up, 8 limit down
  std::vector<Text> bids;   // best first
  Text trade;               // the last trade, not split
  std::vector<Text> asks;   // best first
  // Which parts were cut with all their markers found.
  bool hasQuote = false;  // a "|" ends the quote part
  bool hasBids = false;   // ... and a "[" after it ends the bid part
  bool hasTrade = false;  // a "[" and a "]" after it enclose the trade
  bool hasAsks = false;   // a "]" precedes the ask part
  // The four parts follow one another, one marker apart, and make up the whole reply: the "["
  // that ends the bids opens the trade, and the "]" that ends the trade is the last one.
  bool whole = false;

  bool operator==(const BasicTenLevelBook&) const = default;
};

// The book as views into the reply it was read from, which must outlive it.
using TenLevelBook = BasicTenLevelBook<std::string_view>;

// Reads a ten-level reply (any text, also empty or an error message). Pure; thread-safe; the
// result points into `reply`.
TenLevelBook ReadTenLevels(std::string_view reply);

// Reads `reply` into a book that owns it: copies share the one immutable text. Never null.
// Thread-safe.
std::shared_ptr<const TenLevelBook> KeepTenLevels(std::string reply);

// Writes a book as the service sends it: the quote fields joined by ",", "|", the bid fields, "[",
// the trade, "]", the ask fields. Every marker is written whatever the book's flags say, so
// ReadTenLevels gives the book back when its fields hold no "," "|" "[" or "]" and no list ends in
// an empty field (the flags then all read true); a whole reply whose parts do not end in "," is
// written back byte for byte. Pure.
template <typename Text>
std::string WriteTenLevels(const BasicTenLevelBook<Text>& book) {
  std::string out;
  const auto join = [&out](const std::vector<Text>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out.push_back(',');
      out.append(fields[i]);
    }
  };
  join(book.quote);
  out.push_back('|');
  join(book.bids);
  out.push_back('[');
  out.append(book.trade);
  out.push_back(']');
  join(book.asks);
  return out;
}

}  // namespace tenlevel
