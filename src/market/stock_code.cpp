/*
 * Accepts a text only when it is exactly six characters, each an ASCII digit.
 */
#include "market/stock_code.h"

#include <algorithm>

namespace tenlevel {

bool IsStockCode(std::string_view text) {
  return text.size() == 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace tenlevel
