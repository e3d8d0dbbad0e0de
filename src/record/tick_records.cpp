#include "record/tick_records.h"

#include <optional>
#include <span>

#include "queries/day_trades.h"
#include "replies/tick_replies.h"
#include "text/text.h"

namespace tenlevel::record {
namespace {

constexpr size_t kTradeFields = 8;
constexpr size_t kMaxIntegerDigits = 15;  // well inside int64_t

std::optional<int64_t> Digits(std::string_view text) {
  if (text.empty() || text.size() > kMaxIntegerDigits) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Adds the trade of one record's fields (real-time numbering from fields[0]); clears `whole` when
// the record is not all a trade.
void AddRecord(std::span<const std::string_view> fields, size_t first, TickTrades& out) {
  if (fields.size() < first + kTradeFields) {
    out.whole = false;
    return;
  }
  if (fields.size() > first + kTradeFields) out.whole = false;
  const auto field = [&](size_t n) { return fields[first + n - 1]; };
  const std::optional<int64_t> volume = Digits(field(4));
  const std::optional<int64_t> sizeFigure = Digits(field(5));
  if (TimeOfDayMs(field(2)) < 0 || !PlainDecimal(field(3)) || !volume || !sizeFigure) {
    out.whole = false;
    return;
  }
  out.trades.push_back(RecordedTrade{
      std::string(field(1)), std::string(field(2)), std::string(field(3)), *volume, *sizeFigure,
      std::string(field(6)), std::string(field(7)), std::string(field(8))});
}

}  // namespace

TickTrades ReadTicksReply(std::string_view reply) {
  TickTrades out;
  const RealTimeTicks ticks = ReadRealTimeTicks(reply);
  // A reply with no record is whole only when empty; otherwise it is a failure text.
  if (ticks.records.Empty()) {
    out.whole = ticks.text.empty();
    return out;
  }
  for (size_t i = 0; i < ticks.records.Size(); ++i) AddRecord(ticks.records.Fields(i), 0, out);
  return out;
}

bool ReadTickPageReply(std::string_view reply, TickTrades& page) {
  page = TickTrades{};
  const PagedTicks read = ReadPagedTicks(reply);
  if (!read.pageCount) return false;
  const std::optional<int64_t> count = Digits(*read.pageCount);
  if (!count || *count < 1 || *count > 999'999'999) return false;
  page.pageCount = static_cast<int>(*count);
  if (read.records.Empty()) {
    page.whole = read.text.empty();  // nothing after the header
    return true;
  }
  for (size_t i = 0; i < read.records.Size(); ++i) AddRecord(read.records.Fields(i), 1, page);
  return true;
}

}  // namespace tenlevel::record
