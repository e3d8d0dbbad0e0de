#pragma once
// The stocks the simulated service knows: the batch list's 62 codes and a few dozen more, each with
// a made-up name and a previous close. Names are GBK text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tenlevel {

struct StockInfo {
  std::string code;      // six ASCII digits
  std::string name;      // GBK, made up
  int prevCloseFen = 0;  // previous close of the first simulated day, in fen (0.01 yuan)
};

// The batch list's codes in its order (62 codes). Thread-safe.
const std::vector<std::string>& BatchCodes();

// Every stock: the batch codes first, then the others. Names are fixed; previous closes follow
// `seed`. Pure.
std::vector<StockInfo> BuildUniverse(uint64_t seed);

struct PriceLimits {
  int32_t upFen = 0;
  int32_t downFen = 0;
};

// The day's limit prices of a simulated code: its board's limits from the market table
// (LimitTicksOf), the previous close plus and minus the board's rate rounded half up to the fen,
// which is the tick of every board the universe draws from. Zero limits for a code no board lists.
PriceLimits DailyLimits(std::string_view code, int32_t prevCloseFen);

// The quote-endpoint market prefix: "sh" for codes starting with "6", else "sz".
std::string_view MarketPrefix(std::string_view code);

// True for six ASCII digits.
bool IsSixDigitCode(std::string_view code);

}  // namespace tenlevel
