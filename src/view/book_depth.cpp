/*
 * Turns a ten-level book's split fields into chart numbers: quote fields at fixed indexes become
 * reference prices, and each "price/volume" bid or ask field becomes a depth level. Every number
 * goes through PlainDecimal, so any sign, space or unit makes it 0.
 */
#include "view/book_depth.h"

#include "text/text.h"

namespace tenlevel {
namespace {

double NumberField(const std::vector<std::string_view>& fields, size_t i) {
  return i < fields.size() ? PlainDecimal(fields[i]).value_or(0) : 0;
}

std::vector<DepthLevel> LevelsOf(const std::vector<std::string_view>& fields) {
  std::vector<DepthLevel> levels;
  for (std::string_view level : fields) {
    const size_t slash = level.find('/');
    if (slash == std::string_view::npos) continue;
    // Only the first slash splits; a second slash leaves the volume unparseable, which drops the
    // level.
    const std::optional<double> price = PlainDecimal(level.substr(0, slash));
    const std::optional<double> volume = PlainDecimal(level.substr(slash + 1));
    if (price && volume) levels.push_back({*price, *volume});
  }
  return levels;
}

}  // namespace

std::optional<BookDepth> BookDepthOf(const TenLevelBook& book) {
  if (book.quote.size() < 2) return std::nullopt;
  BookDepth depth;
  depth.previousClose = NumberField(book.quote, 2);
  depth.lastPrice = NumberField(book.quote, 6);
  depth.limits = {NumberField(book.quote, 7), NumberField(book.quote, 8)};
  depth.bids = LevelsOf(book.bids);
  depth.asks = LevelsOf(book.asks);
  return depth;
}

}  // namespace tenlevel
