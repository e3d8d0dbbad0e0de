#pragma once
// The numbers of a ten-level book that the charts need: the day's reference prices and the ten bid
// and ask levels.

#include <optional>
#include <vector>

#include "replies/ten_level_book.h"
#include "view/chart_scales.h"

namespace tenlevel {

struct BookDepth {
  // Quote fields 2, 6, 7 and 8; 0 where the field is missing or not a plain number.
  double previousClose = 0;
  double lastPrice = 0;
  PriceLimits limits;
  // The levels as listed, best first; a level that is not "price/volume" in plain numbers is left
  // out. Volumes are as the service gives them (lots).
  std::vector<DepthLevel> bids;
  std::vector<DepthLevel> asks;
};

// The book's numbers; nullopt when the ten-level display would show nothing (fewer than 2 quote
// fields). Pure; thread-safe.
std::optional<BookDepth> BookDepthOf(const TenLevelBook& book);

}  // namespace tenlevel
