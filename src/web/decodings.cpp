// Reply text decodings: GBK and UTF-8 through iconv (text/gbk.h); the "\u" escapes are read on the
// text's UTF-16 units, so that an escape names one unit and a character outside the BMP is the
// surrogate pair its escapes spell.

#include "web/decodings.h"

#include <string>

#include "text/gbk.h"
#include "text/text.h"

namespace tenlevel {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// UTF-8 (as iconv writes it) to UTF-16 units; a malformed sequence becomes U+FFFD.
std::u16string ToUtf16(std::string_view utf8) {
  std::u16string units;
  units.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  for (size_t i = 0; i < size;) {
    const unsigned char lead = p[i];
    size_t following = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 4;
    char32_t code = following == 0 ? lead : lead & (0x3F >> following);
    bool wellFormed = following < 4 && i + following < size;
    for (size_t k = 1; wellFormed && k <= following; ++k) {
      wellFormed = (p[i + k] & 0xC0) == 0x80;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    if (!wellFormed || code > 0x10FFFF) {
      units.push_back(kReplacement);
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
    i += following + 1;
  }
  return units;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 units to UTF-8; a surrogate pair is one character, a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() * 3);
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    const bool high = code >= 0xD800 && code <= 0xDBFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacement;
    }
    AppendUtf8(out, code);
  }
  return out;
}

}  // namespace

std::string Utf8ToCp936(std::string_view bytes) { return Utf8ToGbk(BytesToText(bytes)); }

std::string DecodeUnicodeEscapes(std::string_view text) {
  const std::u16string source = ToUtf16(GbkToUtf8(text));
  constexpr std::u16string_view kEscape = u"\\u";
  constexpr size_t kPieceDigits = 4;

  // The text before the first escape starts the result unchanged; every piece after an escape
  // gives one character from the hexadecimal digits that lead its first four units, then the
  // units from the fifth on. A character of code 0 ends the result.
  std::u16string result;
  size_t at = source.find(kEscape);
  result.assign(source, 0, at);
  while (at != std::u16string::npos) {
    const size_t pieceStart = at + kEscape.size();
    at = source.find(kEscape, pieceStart);
    const size_t pieceEnd = at == std::u16string::npos ? source.size() : at;
    const std::u16string_view piece(source.data() + pieceStart, pieceEnd - pieceStart);

    char16_t code = 0;
    for (size_t i = 0; i < piece.size() && i < kPieceDigits && HexValue(piece[i]) >= 0; ++i) {
      code = static_cast<char16_t>(code * 16 + HexValue(piece[i]));
    }
    if (code == 0) break;
    result += code;
    if (piece.size() > kPieceDigits) result.append(piece.substr(kPieceDigits));
  }
  return Utf8ToGbk(ToUtf8(result));
}

std::string UrlDecodeUtf8(std::string_view text) {
  if (text.empty()) return {};
  std::string buffer(text.size() + 1, '\0');
  size_t written = PercentDecode(text.data(), text.size(), buffer.data(), buffer.size());
  buffer.resize(written);
  return Utf8ToCp936(buffer);
}

size_t PercentDecode(const char* source, size_t sourceLength, char* destination,
                     size_t destinationLength) {
  if (source == nullptr || destination == nullptr || sourceLength < 1 || destinationLength < 1) {
    return 0;
  }
  size_t k = 0;
  for (size_t i = 0; i < sourceLength && k + 1 < destinationLength; ++k) {
    const char c = source[i];
    int high = -1;
    int low = -1;
    if (c == '%' && i + 2 < sourceLength) {
      high = HexValue(static_cast<unsigned char>(source[i + 1]));
      low = HexValue(static_cast<unsigned char>(source[i + 2]));
    }
    if (high >= 0 && low >= 0) {
      destination[k] = static_cast<char>(high * 16 + low);
      i += 3;
    } else {
      destination[k] = c == '+' ? ' ' : c;
      ++i;
    }
  }
  destination[k] = '\0';
  return k;
}

}  // namespace tenlevel
