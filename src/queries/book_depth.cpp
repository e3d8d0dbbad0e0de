/*
 * Reads a ten-level reply into the chart's numbers. The quote part before the first "|" gives the
 * reference prices; the bid and ask parts are cut out by separators and parsed level by level by
 * LevelsOf.
 */
#include "queries/book_depth.h"

#include "text/text.h"

namespace tenlevel {
namespace {

double NumberField(const std::vector<std::string_view>& fields, size_t i) {
  // A missing or non-plain field reads as 0 instead of failing the whole reply.
  return i < fields.size() ? PlainDecimal(fields[i]).value_or(0) : 0;
}

std::vector<DepthLevel> LevelsOf(const std::string& part) {
  std::vector<DepthLevel> levels;
  if (part.empty()) return levels;
  for (std::string_view level : SplitViews(part, ",")) {
    const size_t slash = level.find('/');
    // A level without "/" is skipped.
    if (slash == std::string_view::npos) continue;
    const std::optional<double> price = PlainDecimal(level.substr(0, slash));
    const std::optional<double> volume = PlainDecimal(level.substr(slash + 1));
    // Both halves must parse; "12.5/x" is dropped entirely.
    if (price && volume) levels.push_back({*price, *volume});
  }
  return levels;
}

}  // namespace

std::optional<BookDepth> BookDepthOf(std::string_view reply) {
  const std::string quotePart = TextBefore(reply, "|");
  if (quotePart.empty()) return std::nullopt;
  const std::vector<std::string_view> quote = SplitViews(quotePart, ",");
  // Two fields are enough; fields 2 to 8 then read as 0.
  if (quote.size() < 2) return std::nullopt;
  BookDepth depth;
  depth.previousClose = NumberField(quote, 2);
  depth.lastPrice = NumberField(quote, 6);
  depth.limits = {NumberField(quote, 7), NumberField(quote, 8)};
  depth.bids = LevelsOf(TextBetween(reply, "|", "["));
  // Asks are taken after the last "]", past the trade part.
  depth.asks = LevelsOf(TextAfterLast(reply, "]"));
  return depth;
}

}  // namespace tenlevel
