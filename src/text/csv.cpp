/*
 * Builds CSV fields and rows: CsvText joins each row's fields with commas and ends the row with
 * CRLF. CsvField puts an apostrophe before text that starts like a formula and is not a plain
 * number, then quotes the field when needed.
 */
#include "text/csv.h"

namespace tenlevel {
namespace {

// A signed decimal number, optionally ending in "%": "-1.25", "+3%", "0.5".
bool IsPlainNumber(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // The percent sign is dropped before the scan, so "+3%" is checked as "+3". A lone "%" leaves
  // nothing and fails for lack of a digit.
  if (i < text.size() && text.back() == '%') text.remove_suffix(1);
  bool digit = false, point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

bool StartsAFormula(std::string_view text) {
  if (text.empty()) return false;
  char c = text.front();
  bool trigger = c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
  return trigger && !IsPlainNumber(text);
}

}  // namespace

std::string CsvField(std::string_view text) {
  std::string field;
  // The apostrophe goes in before the quoting check, so "=a,b" comes out as "'=a,b" wrapped in
  // quotes.
  if (StartsAFormula(text)) field += '\'';
  field += text;
  bool quote = field.find_first_of(",\"\r\n") != std::string::npos ||
               (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvText(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += ',';
      text += CsvField(row[i]);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace tenlevel
