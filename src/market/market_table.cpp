#include "market/market_table.h"

#include <array>
#include <cmath>

#include "market/stock_code.h"

namespace tenlevel {
namespace {

// One range of codes: every code that starts with `prefix` on `exchange`. `bySymbolOnly` rows are
// reached only through a prefixed symbol: their bare codes belong to another exchange's row.
struct Row {
  std::string_view prefix;
  Exchange exchange;
  Board board;
  int limitBasisPoints;
  int tickMilli;
  bool bySymbolOnly = false;
};

// Main-board ST stocks move with their board's ±10% since July 2025: they need no row of their
// own. Shanghai indexes share their digits with the Shenzhen main board's codes.
constexpr std::array kRows = {
    Row{"600", Exchange::kShanghai, Board::kMain, 1000, 10},
    Row{"601", Exchange::kShanghai, Board::kMain, 1000, 10},
    Row{"603", Exchange::kShanghai, Board::kMain, 1000, 10},
    Row{"605", Exchange::kShanghai, Board::kMain, 1000, 10},
    Row{"688", Exchange::kShanghai, Board::kStar, 2000, 10},
    Row{"689", Exchange::kShanghai, Board::kStar, 2000, 10},
    Row{"5", Exchange::kShanghai, Board::kFund, 1000, 1},
    Row{"900", Exchange::kShanghai, Board::kBShare, 1000, 1},
    Row{"000", Exchange::kShanghai, Board::kIndex, 0, 10, true},
    Row{"000", Exchange::kShenzhen, Board::kMain, 1000, 10},
    Row{"001", Exchange::kShenzhen, Board::kMain, 1000, 10},
    Row{"002", Exchange::kShenzhen, Board::kMain, 1000, 10},
    Row{"003", Exchange::kShenzhen, Board::kMain, 1000, 10},
    Row{"300", Exchange::kShenzhen, Board::kChiNext, 2000, 10},
    Row{"301", Exchange::kShenzhen, Board::kChiNext, 2000, 10},
    Row{"15", Exchange::kShenzhen, Board::kFund, 1000, 1},
    Row{"16", Exchange::kShenzhen, Board::kFund, 1000, 1},
    Row{"18", Exchange::kShenzhen, Board::kFund, 1000, 1},
    Row{"200", Exchange::kShenzhen, Board::kBShare, 1000, 10},
    Row{"399", Exchange::kShenzhen, Board::kIndex, 0, 10},
    Row{"43", Exchange::kBeijing, Board::kBeijing, 3000, 10},
    Row{"83", Exchange::kBeijing, Board::kBeijing, 3000, 10},
    Row{"87", Exchange::kBeijing, Board::kBeijing, 3000, 10},
    Row{"88", Exchange::kBeijing, Board::kBeijing, 3000, 10},
    Row{"920", Exchange::kBeijing, Board::kBeijing, 3000, 10},
};

std::optional<Exchange> ExchangeOfPrefix(std::string_view prefix) {
  for (Exchange exchange : {Exchange::kShanghai, Exchange::kShenzhen, Exchange::kBeijing}) {
    if (MarketPrefix(exchange) == prefix) return exchange;
  }
  return std::nullopt;
}

}  // namespace

std::string_view MarketPrefix(Exchange exchange) {
  switch (exchange) {
    case Exchange::kShanghai:
      return "sh";
    case Exchange::kShenzhen:
      return "sz";
    case Exchange::kBeijing:
      return "bj";
  }
  return "";
}

std::optional<Listing> ListingOf(std::string_view codeOrSymbol) {
  std::optional<Exchange> named;
  std::string_view code = codeOrSymbol;
  if (code.size() == 8) {
    named = ExchangeOfPrefix(code.substr(0, 2));
    if (!named) return std::nullopt;
    code.remove_prefix(2);
  }
  if (!IsStockCode(code)) return std::nullopt;
  for (const Row& row : kRows) {
    if (!code.starts_with(row.prefix)) continue;
    if (named ? row.exchange != *named : row.bySymbolOnly) continue;
    return Listing{row.exchange, row.board, row.limitBasisPoints, row.tickMilli};
  }
  return std::nullopt;
}

std::optional<std::string> QuoteSymbolOf(std::string_view codeOrSymbol) {
  std::optional<Listing> listing = ListingOf(codeOrSymbol);
  if (!listing) return std::nullopt;
  const std::string_view code = codeOrSymbol.substr(codeOrSymbol.size() - 6);
  return std::string(MarketPrefix(listing->exchange)) + std::string(code);
}

int PriceDecimalsOf(std::string_view codeOrSymbol) {
  const std::optional<Listing> listing = ListingOf(codeOrSymbol);
  return listing && listing->tickMilli == 1 ? 3 : 2;
}

std::optional<LimitTicks> LimitTicksOf(const Listing& listing, int64_t previousCloseTicks) {
  if (listing.limitBasisPoints <= 0 || previousCloseTicks <= 0) return std::nullopt;
  // Half up: add half of the divisor before the integer division (every operand is positive).
  auto scaled = [&](int64_t basisPoints) {
    return (previousCloseTicks * basisPoints + 5000) / 10000;
  };
  return LimitTicks{scaled(10000 + listing.limitBasisPoints),
                    scaled(10000 - listing.limitBasisPoints)};
}

std::optional<LimitPrices> LimitPricesOf(const Listing& listing, double previousClose) {
  if (!std::isfinite(previousClose) || previousClose <= 0) return std::nullopt;
  // A previous close is itself a price on the tick: reading it to the nearest tick undoes the
  // binary fraction (1.15 is 1.149999...).
  const double perYuan = 1000.0 / listing.tickMilli;
  const double ticks = std::round(previousClose * perYuan);
  if (ticks > 1e15) return std::nullopt;
  std::optional<LimitTicks> limits = LimitTicksOf(listing, static_cast<int64_t>(ticks));
  if (!limits) return std::nullopt;
  return LimitPrices{static_cast<double>(limits->up) / perYuan,
                     static_cast<double>(limits->down) / perYuan};
}

}  // namespace tenlevel
