/*
 * Builds JSON string literals by hand: GBK text is first converted to UTF-8 and then escaped byte
 * by byte. Colours are formatted as #RRGGBB, or as auto for the automatic colour.
 */
#include "cli/json_writer.h"

#include <cstdio>

#include "app/gbk.h"

namespace tenlevel {

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string JsonGbkString(std::string_view gbk) { return JsonString(GbkToUtf8(gbk)); }

std::string ColourText(Colour colour) {
  if (colour == kAutoColour) return "auto";
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                (colour >> 16) & 0xFF);
  return text;
}

}  // namespace tenlevel
