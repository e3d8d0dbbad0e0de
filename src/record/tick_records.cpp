#include "record/tick_records.h"

#include <charconv>
#include <optional>
#include <span>

#include "replies/book_figures.h"
#include "replies/tick_replies.h"

namespace tenlevel::record {
namespace {

constexpr size_t kTradeFields = 8;
constexpr size_t kMaxPageDigits = 9;

// Adds the trade of one record's fields (real-time numbering from fields[0]); clears `whole` when
// the record is not all a trade.
void AddRecord(std::span<const std::string_view> fields, size_t first, TickTrades& out) {
  if (fields.size() < first + kTradeFields) {
    out.whole = false;
    return;
  }
  if (fields.size() > first + kTradeFields) out.whole = false;
  const auto field = [&](size_t n) { return fields[first + n - 1]; };
  const std::optional<int64_t> volume = ReadPlainInteger(field(4));
  const std::optional<int64_t> sizeFigure = ReadPlainInteger(field(5));
  RecordedTrade trade{std::string(field(1)), std::string(field(2)),  std::string(field(3)),
                      volume.value_or(0),    sizeFigure.value_or(0), std::string(field(6)),
                      std::string(field(7)), std::string(field(8))};
  // Only a record the trades table holds whole, every field a number written the one way, is a
  // trade.
  if (!volume || !sizeFigure || !TradeRowOf(trade)) {
    out.whole = false;
    return;
  }
  out.trades.push_back(std::move(trade));
}

// Appends the record of `trade` as the trades table writes it back with prices of `priceDecimals`
// decimals; false, appending nothing, when it is no trade row. A trade row is written back exactly
// as sent when its price has those decimals (TradeRowOf takes only texts written the one way), so
// its own texts are appended, without writing each field anew.
bool AppendRebuiltRecord(std::string& out, const RecordedTrade& trade, int priceDecimals) {
  const std::optional<TradeRow> row = TradeRowOf(trade);
  if (!row || row->priceDecimals != priceDecimals) return false;
  const auto appendNumber = [&out](int64_t value) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
  };
  out += trade.field1;
  out.push_back('|');
  out += trade.time;
  out.push_back('|');
  out += trade.price;
  out.push_back('|');
  appendNumber(trade.volume);
  out.push_back('|');
  appendNumber(trade.sizeFigure);
  out.push_back('|');
  out += trade.field6;
  out.push_back('|');
  out += trade.field7;
  out.push_back('|');
  out += trade.direction;
  return true;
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
  const std::optional<int64_t> count =
      read.pageCount->size() <= kMaxPageDigits ? ReadPlainInteger(*read.pageCount) : std::nullopt;
  if (!count || *count < 1) return false;
  page.pageCount = static_cast<int>(*count);
  if (read.records.Empty()) {
    page.whole = read.text.empty();  // nothing after the header
    return true;
  }
  for (size_t i = 0; i < read.records.Size(); ++i) AddRecord(read.records.Fields(i), 1, page);
  return true;
}

}  // namespace tenlevel::record

namespace tenlevel::record {

bool TicksRebuild(std::string_view body, const std::vector<RecordedTrade>& trades,
                  int priceDecimals) {
  std::string rebuilt;
  rebuilt.reserve(body.size());
  for (const RecordedTrade& trade : trades) {
    if (!rebuilt.empty()) rebuilt.push_back(',');
    if (!AppendRebuiltRecord(rebuilt, trade, priceDecimals)) return false;
  }
  return rebuilt == body;
}

bool PageRebuilds(std::string_view body, const std::vector<RecordedTrade>& trades,
                  int priceDecimals) {
  const size_t header = body.find("^^");
  if (header == body.npos) return false;
  std::string rebuilt(body.substr(0, header + 2));
  if (!trades.empty()) {
    const size_t bar = body.find('|', header);
    const std::optional<int64_t> firstPlace =
        bar == body.npos ? std::nullopt
                         : ReadPlainInteger(body.substr(header + 2, bar - header - 2));
    if (!firstPlace) return false;
    int64_t place = *firstPlace;
    for (const RecordedTrade& trade : trades) {
      rebuilt += std::to_string(place++);
      rebuilt.push_back('|');
      if (!AppendRebuiltRecord(rebuilt, trade, priceDecimals)) return false;
      rebuilt.push_back('/');
    }
  }
  return rebuilt == body;
}

std::optional<int64_t> ClockGapMs(std::string_view query, int page, std::string_view receivedAt,
                                  const std::vector<RecordedTrade>& trades) {
  constexpr int64_t kMsPerDay = 24 * 3600 * 1000;
  if (trades.empty() || !(query == "ticks" || (query == "page" && page == 1)) ||
      receivedAt.size() != 23) {
    return std::nullopt;
  }
  const std::optional<TradeRow> newest = TradeRowOf(trades.front());
  const std::optional<int32_t> received = ClockMsOf(receivedAt.substr(11));
  if (!newest || !received) return std::nullopt;
  int64_t gap = int64_t{*received} - newest->timeMs;
  if (gap < -kMsPerDay / 2) gap += kMsPerDay;
  return gap;
}

}  // namespace tenlevel::record
