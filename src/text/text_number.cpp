// Text to numbers and numbers to text.
//
// Parsing and printing go through std::from_chars / std::to_chars, which ignore the process locale:
// a front end that switches LC_NUMERIC must not turn "10.49" into 10.

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "text/text.h"

namespace tenlevel {
namespace {

// Enough significant digits to round any decimal text correctly to a double (767 can matter); the
// digits beyond them only count through a sticky last digit.
constexpr size_t kMaxSignificantDigits = 800;
// Decimal exponents beyond this overflow or underflow whatever the digits are.
constexpr long long kExponentLimit = 100000;

constexpr int kEnd = -1;
constexpr int kNoFit = 0x80;  // stands for a double-byte character that is not part of a number

// Reads text the way the number conversions see it: the full-width forms A3 A1..A3 FE as the ASCII
// bytes 21..7E and the full-width space A1 A1 as " ". Nothing is copied.
class MappedReader {
 public:
  explicit MappedReader(std::string_view text) : text_(text) {}

  int Peek() const {
    if (pos_ >= text_.size()) return kEnd;
    const auto b = static_cast<unsigned char>(text_[pos_]);
    if (!IsLeadByte(b)) return b;
    if (pos_ + 1 >= text_.size()) return kNoFit;
    const auto second = static_cast<unsigned char>(text_[pos_ + 1]);
    if (b == 0xA3 && second >= 0xA1 && second <= 0xFE) return second - 0x80;
    if (b == 0xA1 && second == 0xA1) return ' ';
    return kNoFit;
  }

  void Advance() { pos_ += CharLength(text_, pos_); }

  bool Accept(char c) {
    if (Peek() != c) return false;
    Advance();
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

void SkipWhiteSpace(MappedReader& reader) {
  for (int c = reader.Peek(); c == ' ' || (c >= '\t' && c <= '\r'); c = reader.Peek()) {
    reader.Advance();
  }
}

// Reads an optional sign; true for "-".
bool ReadSign(MappedReader& reader) {
  if (reader.Accept('-')) return true;
  reader.Accept('+');
  return false;
}

// A leading decimal number: value = digits × 10^exponent, digits without leading zeros.
struct DecimalNumber {
  bool found = false;  // a digit was read
  bool negative = false;
  std::string digits;
  long long exponent = 0;
  bool sticky = false;  // a non-zero digit was dropped beyond kMaxSignificantDigits
};

void AddDigit(DecimalNumber& number, int c, bool fraction) {
  number.found = true;
  if (number.digits.empty() && c == '0') {
    if (fraction) --number.exponent;
    return;
  }
  if (number.digits.size() < kMaxSignificantDigits) {
    number.digits.push_back(static_cast<char>(c));
    if (fraction) --number.exponent;
    return;
  }
  if (!fraction) ++number.exponent;
  if (c != '0') number.sticky = true;
}

DecimalNumber ReadDecimal(std::string_view text) {
  DecimalNumber number;
  MappedReader reader(text);
  SkipWhiteSpace(reader);
  number.negative = ReadSign(reader);
  for (; IsDigit(reader.Peek()); reader.Advance()) AddDigit(number, reader.Peek(), false);
  if (reader.Accept('.')) {
    for (; IsDigit(reader.Peek()); reader.Advance()) AddDigit(number, reader.Peek(), true);
  }
  if (!number.found || (reader.Peek() != 'e' && reader.Peek() != 'E')) return number;
  // The exponent counts only when at least one digit follows "e" and its sign.
  MappedReader exponentReader = reader;
  exponentReader.Advance();
  const bool negativeExponent = ReadSign(exponentReader);
  long long exponent = 0;
  for (; IsDigit(exponentReader.Peek()); exponentReader.Advance()) {
    if (exponent <= kExponentLimit) exponent = exponent * 10 + (exponentReader.Peek() - '0');
  }
  number.exponent += negativeExponent ? -exponent : exponent;
  return number;
}

// Rounds the decimal number to the nearest T (float or double); out of range gives ±inf or ±0.
template <typename T>
T DecimalToReal(const DecimalNumber& number) {
  if (number.digits.empty()) return number.negative ? -T(0) : T(0);
  std::string mantissa = number.digits;
  long long exponent = number.exponent;
  if (number.sticky) {
    mantissa.push_back('1');
    --exponent;
  }
  exponent = std::clamp(exponent, -kExponentLimit, kExponentLimit);
  char exponentText[24];
  const auto written = std::to_chars(exponentText, exponentText + sizeof exponentText, exponent);
  mantissa.push_back('e');
  mantissa.append(exponentText, written.ptr);
  T value = 0;
  const auto parsed =
      std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), value);
  if (parsed.ec == std::errc::result_out_of_range) {
    const bool overflow = static_cast<long long>(number.digits.size()) + exponent > 0;
    value = overflow ? std::numeric_limits<T>::infinity() : T(0);
  }
  return number.negative ? -value : value;
}

// A plain ASCII number at the start of the text ("10.49", "-3", "7."), ended by the end of the
// text or by a byte that cannot continue a number, read in one pass; nullopt sends the text to the
// full reader (space, full-width forms, exponents, and values out of range go there).
template <typename T>
std::optional<T> ReadPlainNumber(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  const size_t start = i;
  size_t digits = 0;
  for (; i < text.size() && IsDigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size()) {
    const auto next = static_cast<unsigned char>(text[i]);
    if (next == 'e' || next == 'E' || IsLeadByte(next)) return std::nullopt;
  }
  T value = 0;
  const auto parsed =
      std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::fixed);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + i) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

int TextToInt(std::string_view text) {
  // A sign and at most nine ASCII digits, ended by the end of the text or a byte that cannot be a
  // digit in any form, fit an int as they stand; everything else takes the full reader.
  const size_t signs = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  size_t end = signs;
  while (end < text.size() && end - signs < 10 && IsDigit(static_cast<unsigned char>(text[end]))) {
    ++end;
  }
  if (end > signs && end - signs < 10 &&
      (end == text.size() || !IsLeadByte(static_cast<unsigned char>(text[end])))) {
    int value = 0;
    for (size_t i = signs; i < end; ++i) value = value * 10 + (text[i] - '0');
    return text[0] == '-' ? -value : value;
  }
  MappedReader reader(text);
  SkipWhiteSpace(reader);
  const bool negative = ReadSign(reader);
  // Saturates one step beyond INT_MAX so that -2147483648 still fits.
  constexpr long long kCap = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  for (; IsDigit(reader.Peek()); reader.Advance()) {
    magnitude = std::min(kCap, magnitude * 10 + (reader.Peek() - '0'));
  }
  const long long value = negative ? -magnitude : magnitude;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

float TextToFloat(std::string_view text) {
  if (auto plain = ReadPlainNumber<float>(text)) return *plain;
  return DecimalToReal<float>(ReadDecimal(text));
}

double TextToNumber(std::string_view text) {
  if (auto plain = ReadPlainNumber<double>(text)) return *plain;
  return DecimalToReal<double>(ReadDecimal(text));
}

double RoundTo(double x, int digits) {
  if (x == 0) return 0;
  if (!std::isfinite(x)) return x;
  const double scale = std::pow(10.0, std::abs(static_cast<double>(digits)));
  double y = std::fabs(x);
  if (digits > 0) y *= scale;
  if (digits < 0) y /= scale;
  // A scale or product beyond the double range leaves nothing to round at that place.
  if (std::isinf(scale) || std::isinf(y)) return digits > 0 ? x : std::copysign(0.0, x);
  double whole = 0;
  const double fraction = std::modf(y + 1e-12, &whole);
  if (fraction >= 0.5) whole += 1;
  if (digits > 0) whole /= scale;
  if (digits < 0) whole *= scale;
  return std::copysign(whole, x);
}

std::optional<double> PlainDecimal(std::string_view text) {
  const size_t point = text.find('.');
  const size_t digits = text.size() - (point == std::string_view::npos ? 0 : 1);
  if (digits == 0 || point == 0 || text.find_first_not_of("0123456789.") != std::string_view::npos ||
      (point != std::string_view::npos && text.find('.', point + 1) != std::string_view::npos)) {
    return std::nullopt;
  }
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string NumberToText(double x) {
  if (x == 0) return "0";  // also for -0
  // Whole hundredths below 1e11, the figures displays show by the thousand, come from integers:
  // the double nearest to c / 100 has c / 100 as its 13-digit form.
  if (std::fabs(x) < 1e11) {
    const double hundredths = std::nearbyint(x * 100);
    if (hundredths / 100 == x) return HundredthsToText(static_cast<long long>(hundredths));
  }
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 13);
  return std::string(buffer, result.ptr);
}

std::string HundredthsToText(long long hundredths) {
  const unsigned long long magnitude =
      hundredths < 0 ? 0 - static_cast<unsigned long long>(hundredths) : hundredths;
  char buffer[32];
  char* end = buffer;
  if (hundredths < 0) *end++ = '-';
  end = std::to_chars(end, buffer + sizeof buffer, magnitude / 100).ptr;
  if (const unsigned cents = magnitude % 100; cents != 0) {
    *end++ = '.';
    *end++ = static_cast<char>('0' + cents / 10);
    if (cents % 10 != 0) *end++ = static_cast<char>('0' + cents % 10);
  }
  return std::string(buffer, end);
}

std::string IntToText(long long x) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

}  // namespace tenlevel
