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

// The daily limit in percent: 20 for 300xxx, 301xxx and 688xxx, else 10.
int LimitPercent(std::string_view code);

struct PriceLimits {
  int32_t upFen = 0;
  int32_t downFen = 0;
};

// The day's limit prices: the previous close plus and minus `percent`, rounded half-up to the fen.
PriceLimits DailyLimits(int32_t prevCloseFen, int percent);

// The quote-endpoint market prefix: "sh" for codes starting with "6", else "sz".
std::string_view MarketPrefix(std::string_view code);

// True for six ASCII digits.
bool IsSixDigitCode(std::string_view code);

}  // namespace tenlevel
