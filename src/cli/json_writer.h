#pragma once
// Minimal JSON text building for the terminal client's snapshots.

#include <string>
#include <string_view>

#include "app/window_ops.h"

namespace tenlevel {

// A JSON string literal of GBK text: converted to UTF-8 (invalid bytes become U+FFFD) and escaped.
std::string JsonGbkString(std::string_view gbk);
// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);
// "#RRGGBB" for a COLORREF value, "auto" for the automatic colour.
std::string ColourText(Colour colour);

}  // namespace tenlevel
