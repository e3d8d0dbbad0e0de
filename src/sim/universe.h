#pragma once
// The stocks the simulated service knows: the batch list's 62 codes and a few dozen more (the
// built-in universe), and a stock made up on demand for any other code of a board with stocks.
// Names are GBK text.
//
// Three codes outside the universe have a state of their own all day, every day:
//   kSuspendedCode  suspended: its book at the previous close with no level, no trade
//   kDelistedCode   delisted: the data service does not know it, the quote endpoint says so
//   kLimitUpCode    at its upper limit from the opening auction on: no ask, trades at the limit

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tenlevel {

inline constexpr std::string_view kSuspendedCode = "601999";
inline constexpr std::string_view kDelistedCode = "600899";
inline constexpr std::string_view kLimitUpCode = "603999";

enum class StockMode { kTrading, kSuspended, kLimitUp };

struct StockInfo {
  std::string code;    // six ASCII digits
  std::string name;    // GBK, made up
  int tickMilli = 10;  // the price tick in thousandths of a yuan (the market table's)
  int prevClose = 0;   // previous close of the first simulated day, in ticks
  // The mean time between trades at midday; the built-in stocks all trade at the same pace.
  double meanGapMs = 3500.0;
  StockMode mode = StockMode::kTrading;
};

// The batch list's codes in its order (62 codes). Thread-safe.
const std::vector<std::string>& BatchCodes();

// Every stock of the built-in universe: the batch codes first, then the others. Names are fixed;
// previous closes follow `seed`. Pure.
std::vector<StockInfo> BuildUniverse(uint64_t seed);

// The stock of a code outside the universe, made from `seed` and `code` alone: a name in its
// board's manner (funds end in "ETF" or "LOF", B shares in "B", a few main-board names carry "ST"
// or "*ST"), a previous close plausible for its board, a pace of trading and its mode. nullopt for
// a code of no board with stocks (ListingOf gives none, or an index) and for kDelistedCode.
// Pure; thread-safe.
std::optional<StockInfo> MadeUpStock(uint64_t seed, std::string_view code);

// The name the market gives a code outside the universe, in its board's manner; "" for a code no
// board lists. Pure.
std::string MadeUpName(uint64_t seed, std::string_view code);

struct PriceLimits {
  int32_t up = 0;
  int32_t down = 0;
};

// The day's limit prices of a code, in its tick: its board's limits from the market table
// (LimitTicksOf), the previous close plus and minus the board's rate rounded half up to the tick.
// Zero limits for a code no board lists or a board without limits.
PriceLimits DailyLimits(std::string_view code, int32_t prevClose);

}  // namespace tenlevel
