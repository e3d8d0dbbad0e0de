/*
 * Converts values into the terminal client's JSON. GBK text becomes UTF-8 strings, doubles become
 * whole or fractional numbers, and colours become hex text. Any Json can be printed on one line,
 * built recursively with ", " and ": " separators.
 */
#include "cli/json_text.h"

#include <cmath>
#include <cstdio>

#include "text/gbk.h"

namespace tenlevel {
namespace {

std::string Scalar(const Json& value) {
  // An indent of -1 gives compact output, ensure_ascii false keeps non-ASCII characters, and
  // replace swaps invalid UTF-8 for U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Json GbkJson(std::string_view gbk) { return GbkToUtf8(gbk); }

Json NumberJson(double value) {
  if (!std::isfinite(value)) return nullptr;
  constexpr double kExact = 9007199254740992.0;  // 2^53: every whole double below is exact
  // Example: 12676758.0 is whole and below 2^53, so it becomes the integer 12676758; 1.5 stays a
  // double.
  if (value == std::trunc(value) && std::fabs(value) < kExact) {
    return static_cast<int64_t>(value);
  }
  return value;
}

std::string ColourText(Colour colour) {
  if (colour == kAutoColour) return "auto";
  char text[8];
  // COLORREF keeps red in the low byte, so 0x0000FF prints as #FF0000.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                (colour >> 16) & 0xFF);
  return text;
}

std::string JsonLine(const Json& value) {
  if (value.is_object()) {
    std::string line = "{";
    for (const auto& [key, member] : value.items()) {
      // line.size() > 1 means a member already follows the brace, so the separator goes only
      // between members.
      line += (line.size() > 1 ? ", " : "") + Scalar(key) + ": " + JsonLine(member);
    }
    return line + "}";
  }
  if (value.is_array()) {
    std::string line = "[";
    for (const Json& item : value) line += (line.size() > 1 ? ", " : "") + JsonLine(item);
    return line + "]";
  }
  return Scalar(value);
}

}  // namespace tenlevel
