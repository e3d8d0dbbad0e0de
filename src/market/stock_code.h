#pragma once
// What a stock code is, before any exchange or board is known: six ASCII digits.

#include <string_view>

namespace tenlevel {

// True for six ASCII digits, the only form of code the program sends or keeps. Pure.
bool IsStockCode(std::string_view text);

}  // namespace tenlevel
