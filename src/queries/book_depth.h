#pragma once
// The numbers of a ten-level reply that the charts need: the day's reference prices and the
// ten bid and ask levels, read by the same cut as the ten-level display.

#include <optional>
#include <string_view>
#include <vector>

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

// Reads a ten-level reply
// "code,name,prevClose,open,high,low,price,limitUp,limitDown|b1,...,b10[trade]a1,...,a10" with its
// parts cut as the ten-level display cuts them. nullopt when the display would show nothing (no
// quote part, or fewer than 2 quote fields). Pure; thread-safe.
std::optional<BookDepth> BookDepthOf(std::string_view reply);

}  // namespace tenlevel
