#pragma once
// A stock's state at a moment of a recorded day, rebuilt from the latest recorded ten-level book
// and the trades up to the moment, so that the simulator's own reply builders (replies.h) answer
// from it. Pure and thread-safe.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "sim/market.h"
#include "sim/recording.h"
#include "sim/replies.h"

namespace tenlevel {

// The price of each of a book's levels, best first, in the book's tick. A recorded book need not
// have its levels one tick apart, so they are kept as sent.
struct BookPrices {
  std::array<int32_t, kBookLevels> bid{};
  std::array<int32_t, kBookLevels> ask{};
};

// Reads a ten-level reply in the simulator's format (replies.h) into `stock` and `prices`: the
// code, the name, the day's prices, the last trade and ten levels a side, every price with the
// decimals of the previous close (two: a 0.01 tick, three: a 0.001 tick). The book shows each
// level's volume but not its orders, so each level is read as one order holding the whole volume
// (a level of volume 0 as one without orders).
// False, with `stock` unspecified, for any other text.
bool ReadBook(std::string_view body, StockState& stock, BookPrices& prices);

// Keeps of a stock read by ReadBook what holds all day (the code, the name, the tick, the previous
// close and the limits) and clears what the book showed of its moment (the open, high, low and last
// trade, the best prices and every level, and `prices`): the stock as its trades alone show it, for
// a moment before its first recorded book.
void KeepDayFigures(StockState& stock, BookPrices& prices);

// Adds recorded trades (oldest first) to `stock`: its ticks, the day's volume and amount, and the
// last trade, high and low that the trades move (the open too, and the low, while they are 0: none
// shown yet). A trade the simulator's tick record cannot carry
// exactly (a price with other than the stock's decimals, a volume not in whole lots, a time in the
// lunch break, a direction other than "1" or "2", a field that is not a plain number) is left out.
void AddTrades(const std::vector<RecordedTrade>& trades, StockState& stock);

// The quote line's figures of a stock built by ReadBook and AddTrades; `date` and `time` must
// outlive the result.
QuoteFigures RecordedQuoteFigures(const StockState& stock, const BookPrices& prices,
                                  std::string_view date, std::string_view time);

}  // namespace tenlevel
