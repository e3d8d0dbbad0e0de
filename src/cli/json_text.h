#pragma once
// The terminal client's JSON: ordered objects (members keep the order they were added in),
// printed on one line.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "window/window_ops.h"

namespace tenlevel {

using Json = nlohmann::ordered_json;

// A JSON string of GBK text, converted to UTF-8 (invalid bytes become U+FFFD).
Json GbkJson(std::string_view gbk);

// A JSON number: a whole value without a fraction ("12676758", not "12676758.0"), as the
// window's texts show numbers; null when not finite.
Json NumberJson(double value);

// "#RRGGBB" for a COLORREF value, "auto" for the automatic colour.
std::string ColourText(Colour colour);

// `value` as one line of UTF-8 text: members and items separated by ", ", each key from its value
// by ": ", as the client has always printed them; non-ASCII characters unescaped, "\r\n" kept as
// escapes, invalid UTF-8 replaced by U+FFFD. Never throws.
std::string JsonLine(const Json& value);

}  // namespace tenlevel
