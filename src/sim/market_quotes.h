#pragma once
// The quote lines the simulated market answers beside its stocks' own: three indexes made from the
// built-in stocks, and the line of the delisted code. GBK text; thread-safe (the market locks each
// stock on its own).
//
// An index has no book: the data service does not know its code, only the quote endpoint answers
// it. Its level is its base level (drawn from the seed; every day starts from it again) moved by
// the mean change of its constituents among the built-in stocks: the Shanghai ones for sh000001,
// the Shenzhen ones for sz399001, the ChiNext ones for sz399006. Its high, low and open follow
// the constituents' the same way, its volume and amount are theirs summed (Shanghai counts the
// volume in lots, Shenzhen in shares), its levels are 0, and before the day's first trade its
// prices are 0.

#include <optional>
#include <string>
#include <string_view>

#include "sim/market.h"

namespace tenlevel {

// The quote line of an index symbol the market keeps ("sh000001", "sz399001", "sz399006"), ending
// in a newline; nullopt for any other symbol.
std::optional<std::string> IndexQuoteLine(Market& market, std::string_view symbol);

// The line of the delisted code (kDelistedCode) under its symbol: its name, every figure 0, the
// market's date and time, and the status -3 after the time, which the client reads as delisted.
std::string DelistedQuoteLine(const Market& market);

// The code of a stock's own symbol: `symbol` is QuoteSymbolOf the code and names no index
// ("sh600123" -> "600123", "bj920371" -> "920371"; "sz600123", "sh000001" -> nullopt). Pure.
std::optional<std::string_view> StockCodeOfSymbol(std::string_view symbol);

}  // namespace tenlevel
