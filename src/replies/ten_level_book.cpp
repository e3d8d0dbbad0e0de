// The ten-level reply's cut, with the text helpers' rules for missing markers.

#include "replies/ten_level_book.h"

#include "text/text.h"

namespace tenlevel {
namespace {

// The text from 1-based `from` up to (not including) 1-based `to`.
std::string_view Span(std::string_view text, int from, int to) {
  // Both bounds are 1-based positions as Find returns them, and the length is to - from. For
  // example, with reply "a,b|c" and bar = 4, Span(reply, 1, 4) is "a,b".
  return text.substr(static_cast<size_t>(from) - 1, static_cast<size_t>(to - from));
}

std::vector<std::string_view> Fields(std::string_view part) { return SplitViews(part, ","); }

}  // namespace

TenLevelBook ReadTenLevels(std::string_view reply) {
  TenLevelBook book;
  // One past the last 1-based position, so the ask span runs to the end of the reply.
  const int end = static_cast<int>(reply.size()) + 1;
  const int bar = Find(reply, "|");
  const int bidsEnd = bar > 0 ? Find(reply, "[", bar + 1) : -1;
  // Searched from the start rather than after the bar, so the trade may begin elsewhere. Only
  // `whole` checks that it is the same "[" that ends the bids.
  const int tradeStart = Find(reply, "[");
  const int tradeEnd = tradeStart > 0 ? Find(reply, "]", tradeStart + 1) : -1;
  const int lastClose = FindLast(reply, "]");
  // The checks treat any position below 1 as not found.
  book.hasQuote = bar > 0;
  book.hasBids = bidsEnd > 0;
  book.hasTrade = tradeEnd > 0;
  book.hasAsks = lastClose > 0;
  if (book.hasQuote) book.quote = Fields(Span(reply, 1, bar));
  if (book.hasBids) book.bids = Fields(Span(reply, bar + 1, bidsEnd));
  if (book.hasTrade) book.trade = Span(reply, tradeStart + 1, tradeEnd);
  if (book.hasAsks) book.asks = Fields(Span(reply, lastClose + 1, end));
  book.whole = book.hasBids && book.hasTrade && tradeStart == bidsEnd && tradeEnd == lastClose;
  return book;
}

std::shared_ptr<const TenLevelBook> KeepTenLevels(std::string reply) {
  struct Held {
    std::string reply;
    TenLevelBook book;
  };
  auto held = std::make_shared<Held>();
  // The reply is moved in before it is read, so the views point into the held string and not into
  // the parameter, whose buffer the move may leave behind.
  held->reply = std::move(reply);
  held->book = ReadTenLevels(held->reply);
  // The aliasing constructor points at the book but shares ownership of the whole Held, so the
  // text lives as long as any copy of the pointer.
  return std::shared_ptr<const TenLevelBook>(held, &held->book);
}

}  // namespace tenlevel
