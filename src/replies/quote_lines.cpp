// Reading and writing the public quote endpoint's lines.

#include "replies/quote_lines.h"

#include "text/text.h"

namespace tenlevel {
namespace {

constexpr std::string_view kMarker = "hq_str_";
constexpr size_t kMaxSymbolLength = 16;

}  // namespace

std::vector<std::string_view> ReadQuoteLineFields(std::string_view reply) {
  std::vector<std::string_view> fields;
  const int marker = FindLast(reply, kMarker);
  if (marker < 0) return fields;
  const std::string_view line = reply.substr(static_cast<size_t>(marker - 1) + kMarker.size());
  // One walk over the characters: a "," or a `="` ends a field. Neither byte of either separator
  // can be part of a double-byte character, whose first byte is from 0x80 up.
  size_t cut = 0;
  for (size_t i = 0; i < line.size();) {
    size_t separator = 0;
    if (line[i] == ',') {
      separator = 1;
    } else if (line[i] == '=' && i + 1 < line.size() && line[i + 1] == '"') {
      separator = 2;
    }
    if (separator > 0) {
      fields.push_back(line.substr(cut, i - cut));
      cut = i + separator;
      i = cut;
    } else {
      i += CharLength(line, i);
    }
  }
  if (cut < line.size()) fields.push_back(line.substr(cut));
  return fields;
}

bool IsPlainSymbol(std::string_view symbol) {
  if (symbol.empty() || symbol.size() > kMaxSymbolLength) return false;
  for (char c : symbol) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

std::vector<QuoteLine> ReadQuoteLines(std::string_view reply) {
  std::vector<QuoteLine> lines;
  int from = 1;
  for (;;) {
    const int marker = Find(reply, kMarker, from);
    if (marker < 1) break;
    const size_t symbolStart = static_cast<size_t>(marker - 1) + kMarker.size();
    from = static_cast<int>(symbolStart) + 1;
    const size_t opening = reply.find("=\"", symbolStart);
    if (opening == std::string_view::npos) break;
    const std::string_view symbol = reply.substr(symbolStart, opening - symbolStart);
    if (!IsPlainSymbol(symbol)) continue;
    QuoteLine line;
    line.symbol = symbol;
    // A GBK trail byte is never below 0x40, so the quote, comma and line feed bytes are never part
    // of a double-byte character and a byte search is exact.
    const size_t valuesStart = opening + 2;
    const size_t closing = reply.find_first_of("\"\n", valuesStart);
    if (closing == std::string_view::npos || reply[closing] == '\n') {
      lines.push_back(std::move(line));
      if (closing == std::string_view::npos) break;
      from = static_cast<int>(closing) + 2;
      continue;
    }
    line.values = Split(reply.substr(valuesStart, closing - valuesStart), ",");
    line.complete = true;
    lines.push_back(std::move(line));
    from = static_cast<int>(closing) + 2;
  }
  return lines;
}

std::string WriteQuoteLine(const QuoteLine& line) {
  std::string out = "var ";
  out += kMarker;
  out += line.symbol;
  out += "=\"";
  for (size_t i = 0; i < line.values.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += line.values[i];
  }
  out += line.complete ? "\";\n" : "\n";
  return out;
}

}  // namespace tenlevel
