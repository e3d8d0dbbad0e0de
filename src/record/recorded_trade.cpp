/*
 * Converts a trade between the text fields the service sends and the all-number row of the trades
 * table: ClockMsOf and ClockText convert the time each way, TradeRowOf reads a trade into a row
 * (nullopt when any field fails to read), RecordedTradeOf writes a row back, and TradeRecordText
 * joins a trade's fields into its '|' record.
 */
#include "record/recorded_trade.h"

#include <algorithm>

#include "replies/book_figures.h"

namespace tenlevel {
namespace {

constexpr int32_t kMsPerDay = 24 * 3600 * 1000;

}  // namespace

std::optional<int32_t> ClockMsOf(std::string_view text) {
  // Fixed layout: exactly 12 characters with ':' ':' '.' at 2, 5, 8. Example: "09:30:01.250" gives
  // parts 9, 30, 1, 250, so ((9*60+30)*60+1)*1000+250 = 34201250.
  if (text.size() != 12 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  int32_t parts[4] = {};
  const size_t starts[4] = {0, 3, 6, 9};
  const size_t lengths[4] = {2, 2, 2, 3};
  for (int i = 0; i < 4; ++i) {
    for (char c : text.substr(starts[i], lengths[i])) {
      if (c < '0' || c > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  // Milliseconds need no bound check: three digits reach at most 999.
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3];
}

namespace {

// Writes exactly `digits` zero-padded digits (at most 4, the buffer's size); digits above that are
// dropped.
void AppendDigits(std::string& out, int value, int digits) {
  char text[4];
  for (int i = digits - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(text, static_cast<size_t>(digits));
}

std::string ClockText(int32_t ms) {
  // The clamp keeps any row's time within one day, so the hours always take two digits.
  ms = std::clamp(ms, 0, kMsPerDay - 1);
  std::string out;
  AppendDigits(out, ms / 3'600'000, 2);
  out.push_back(':');
  AppendDigits(out, ms / 60'000 % 60, 2);
  out.push_back(':');
  AppendDigits(out, ms / 1000 % 60, 2);
  out.push_back('.');
  AppendDigits(out, ms % 1000, 3);
  return out;
}

}  // namespace

std::optional<TradeRow> TradeRowOf(const RecordedTrade& trade) {
  const std::optional<int64_t> field1 = ReadPlainInteger(trade.field1);
  const std::optional<int32_t> time = ClockMsOf(trade.time);
  const std::optional<MilliPrice> price = ReadMilliPrice(trade.price);
  const std::optional<int64_t> field6 = ReadPlainInteger(trade.field6);
  const std::optional<int64_t> field7 = ReadPlainInteger(trade.field7);
  const std::optional<int64_t> direction = ReadPlainInteger(trade.direction);
  // Any field that does not read, or a negative volume or size figure, rejects the whole trade.
  if (!field1 || !time || !price || !field6 || !field7 || !direction || trade.volume < 0 ||
      trade.sizeFigure < 0) {
    return std::nullopt;
  }
  return TradeRow{*field1, *time,   price->milli, trade.volume,   trade.sizeFigure,
                  *field6, *field7, *direction,   price->decimals};
}

RecordedTrade RecordedTradeOf(const TradeRow& row, int priceDecimals) {
  RecordedTrade trade;
  trade.field1 = std::to_string(row.field1);
  trade.time = ClockText(row.timeMs);
  // Uses the caller's `priceDecimals`, not row.priceDecimals.
  AppendMilliPrice(trade.price, row.price, priceDecimals);
  trade.volume = row.volume;
  trade.sizeFigure = row.sizeFigure;
  trade.field6 = std::to_string(row.field6);
  trade.field7 = std::to_string(row.field7);
  trade.direction = std::to_string(row.direction);
  return trade;
}

std::string TradeRecordText(const RecordedTrade& trade) {
  std::string out;
  out.reserve(64);
  // A bar follows each of the first three text fields and precedes each of the last three: eight
  // fields, seven bars.
  for (const std::string* field : {&trade.field1, &trade.time, &trade.price}) {
    out += *field;
    out.push_back('|');
  }
  out += std::to_string(trade.volume);
  out.push_back('|');
  out += std::to_string(trade.sizeFigure);
  for (const std::string* field : {&trade.field6, &trade.field7, &trade.direction}) {
    out.push_back('|');
    out += *field;
  }
  return out;
}

}  // namespace tenlevel
