/*
 * Reads form bodies and compares secrets: FormValue splits the body on "&", matches the raw name
 * and passes the value to UrlDecode, which turns "+" into a space and valid "%XX" into a byte;
 * ConstantTimeEquals compares two texts.
 */
#include "sim/form.h"

#include <algorithm>

namespace tenlevel {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> FormValue(std::string_view body, std::string_view name) {
  size_t start = 0;
  // After the last field, end is body.size() and start becomes one past it, which ends the loop.
  while (start <= body.size()) {
    const size_t end = std::min(body.find('&', start), body.size());
    const std::string_view field = body.substr(start, end - start);
    const size_t equals = field.find('=');
    if (!field.empty() && field.substr(0, equals) == name) {
      return equals == std::string_view::npos ? std::string() : UrlDecode(field.substr(equals + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  const size_t length = std::max(a.size(), b.size());
  // Unequal lengths count as a difference from the start, and the shorter text is read as zeros,
  // so the loop always runs the longer length.
  volatile unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference = difference | static_cast<unsigned char>(x ^ y);
  }
  return difference == 0;
}

}  // namespace tenlevel
