#pragma once
// The market table: which exchange lists a code, on which board, how far its price may move in a
// day and the step its prices move in. The exchanges' rules are data, one row per range of codes
// (market_table.cpp), so a rule change is one edit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tenlevel {

enum class Exchange { kShanghai, kShenzhen, kBeijing };

enum class Board { kMain, kStar, kChiNext, kFund, kBShare, kIndex, kBeijing };

// One row of the table, as it applies to one code.
struct Listing {
  Exchange exchange = Exchange::kShanghai;
  Board board = Board::kMain;
  // The daily limit in basis points of the previous close (1000 = ±10%); 0: no limit (indexes).
  int limitBasisPoints = 0;
  // The price tick in thousandths of a yuan: 10 = 0.01, 1 = 0.001.
  int tickMilli = 10;

  bool operator==(const Listing&) const = default;
};

// The listing of a six-digit code ("600000", "510300", "920371"), or of a symbol with its market
// prefix ("sh000001", "sz399001", "bj920371"; lower-case prefix). A bare 000xxx code is the
// Shenzhen main board's; Shanghai's indexes are named only with their prefix. nullopt for a text
// that is neither, or a code no board lists (999999, "sz600000"). Pure; thread-safe.
std::optional<Listing> ListingOf(std::string_view codeOrSymbol);

// The market prefix of an exchange: "sh", "sz" or "bj". Pure.
std::string_view MarketPrefix(Exchange exchange);

// The quote endpoint's symbol of a code or symbol ListingOf knows: the prefix and the six digits
// ("510300" -> "sh510300", "sh000001" stays). nullopt where ListingOf gives none. Pure.
std::optional<std::string> QuoteSymbolOf(std::string_view codeOrSymbol);

// The decimals a price of the code or symbol is written with: three on a 0.001 tick (funds, ETFs,
// Shanghai's B shares), else two, also for a text ListingOf does not know. Pure.
int PriceDecimalsOf(std::string_view codeOrSymbol);

struct LimitPrices {
  double up = 0;
  double down = 0;
  bool operator==(const LimitPrices&) const = default;
};

// The day's limit prices for a previous close: previousClose x (1 ± rate), rounded half up to the
// listing's tick, computed in whole ticks so that no binary fraction moves a limit across a
// rounding boundary (1.15 at ±10% gives 1.27 and 1.04). nullopt for a board without limits, or a
// previous close that is not a positive finite number. Pure.
std::optional<LimitPrices> LimitPricesOf(const Listing& listing, double previousClose);

// The same in whole ticks, for callers that keep prices as integers (the simulator's fen).
// nullopt for a board without limits or a previous close <= 0. Pure.
struct LimitTicks {
  int64_t up = 0;
  int64_t down = 0;
};
std::optional<LimitTicks> LimitTicksOf(const Listing& listing, int64_t previousCloseTicks);

}  // namespace tenlevel
