#include "record/tick_records.h"

#include <optional>

#include "text/text.h"
#include "queries/day_trades.h"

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
void AddRecord(const std::vector<std::string_view>& fields, size_t first, TickTrades& out) {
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

double RecordedTrade::Amount() const {
  return PlainDecimal(price).value_or(0) * static_cast<double>(volume);
}

TickTrades ReadTicksReply(std::string_view reply) {
  TickTrades out;
  if (reply.empty()) return out;
  if (Find(reply, ",") < 0 && Find(reply, "|") < 0) {
    out.whole = false;
    return out;
  }
  for (std::string_view record : SplitViews(reply, ",")) AddRecord(SplitViews(record, "|"), 0, out);
  return out;
}

bool ReadTickPageReply(std::string_view reply, TickTrades& page) {
  page = TickTrades{};
  const int headerEnd = Find(reply, "^^");
  if (headerEnd < 2) return false;
  const std::optional<int64_t> count = Digits(reply.substr(0, static_cast<size_t>(headerEnd - 1)));
  if (!count || *count < 1 || *count > 999'999'999) return false;
  page.pageCount = static_cast<int>(*count);
  if (Find(reply, "/") < 0) {
    page.whole = reply.size() == static_cast<size_t>(headerEnd + 1);
    return true;
  }
  for (std::string_view record : SplitViews(reply, "/")) {
    std::vector<std::string_view> fields = SplitViews(record, "|");
    AddRecord(fields, 1, page);
  }
  return true;
}

}  // namespace tenlevel::record
