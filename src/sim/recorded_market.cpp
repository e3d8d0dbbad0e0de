#include "sim/recorded_market.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "replies/ten_level_book.h"
#include "text/text.h"

namespace tenlevel {
namespace {

constexpr int32_t kMorningOpenMs = (9 * 3600 + 30 * 60) * 1000;
constexpr int32_t kMorningCloseMs = (11 * 3600 + 30 * 60) * 1000;
constexpr int32_t kAfternoonOpenMs = 13 * 3600 * 1000;
constexpr int32_t kMorningSessionMs = 2 * 3600 * 1000;

// A whole number in plain ASCII digits, without a sign or a leading zero, up to `limit`.
template <typename Number>
std::optional<Number> PlainNumber(std::string_view text,
                                  Number limit = std::numeric_limits<Number>::max()) {
  if (text.empty() || (text.size() > 1 && text[0] == '0') || text[0] < '0' || text[0] > '9') {
    return std::nullopt;
  }
  Number value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value > limit) {
    return std::nullopt;
  }
  return value;
}

// "12.34" as fen: digits, a point and exactly two digits, as the simulator writes prices.
std::optional<int32_t> PriceFen(std::string_view text) {
  const size_t point = text.find('.');
  if (point == text.npos || text.size() - point != 3) return std::nullopt;
  const std::string_view cents = text.substr(point + 1);
  if (cents[0] < '0' || cents[0] > '9' || cents[1] < '0' || cents[1] > '9') return std::nullopt;
  const std::optional<int32_t> yuan =
      PlainNumber<int32_t>(text.substr(0, point), std::numeric_limits<int32_t>::max() / 100 - 1);
  if (!yuan) return std::nullopt;
  return *yuan * 100 + (cents[0] - '0') * 10 + (cents[1] - '0');
}

// A level "price/lots".
bool ReadLevel(std::string_view text, int32_t& priceFen, int32_t& lots) {
  const std::vector<std::string_view> parts = SplitViews(text, "/");
  if (parts.size() != 2) return false;
  const std::optional<int32_t> price = PriceFen(parts[0]);
  const std::optional<int32_t> volume = PlainNumber<int32_t>(parts[1]);
  if (!price || !volume) return false;
  priceFen = *price;
  lots = *volume;
  return true;
}

bool ReadSide(const std::vector<std::string_view>& parts,
              std::array<BookLevel, kBookLevels>& levels,
              std::array<int32_t, kBookLevels>& prices) {
  if (parts.size() != kBookLevels) return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    int32_t lots = 0;
    if (!ReadLevel(parts[i], prices[i], lots)) return false;
    levels[i].totalLots = lots;
    levels[i].orders.assign(1, lots);
  }
  return true;
}

// A trade time "HH:MM:SS.fff" as trading time (see market.h); nullopt in the lunch break.
std::optional<int32_t> TradingTime(std::string_view text) {
  const std::optional<int32_t> clock = text.size() == 12 ? ParseDayClock(text) : std::nullopt;
  if (!clock) return std::nullopt;
  if (*clock < kMorningCloseMs) return *clock - kMorningOpenMs;
  if (*clock >= kAfternoonOpenMs) return *clock - kAfternoonOpenMs + kMorningSessionMs;
  return std::nullopt;
}

std::optional<Tick> TickOf(const RecordedTrade& trade) {
  const std::optional<int32_t> timeMs = TradingTime(trade.time);
  const std::optional<int32_t> priceFen = PriceFen(trade.price);
  const std::optional<uint32_t> id = PlainNumber<uint32_t>(trade.field1);
  const std::optional<uint32_t> buyOrderNo = PlainNumber<uint32_t>(trade.field6);
  const std::optional<uint32_t> sellOrderNo = PlainNumber<uint32_t>(trade.field7);
  const bool wholeLots = trade.volume >= 0 && trade.volume % 100 == 0 &&
                         trade.volume / 100 <= std::numeric_limits<int32_t>::max();
  const bool knownDirection = trade.direction == "1" || trade.direction == "2";
  if (!timeMs || !priceFen || !id || !buyOrderNo || !sellOrderNo || !wholeLots || !knownDirection ||
      trade.sizeFigure < 0) {
    return std::nullopt;
  }
  Tick tick;
  tick.id = *id;
  tick.timeMs = *timeMs;
  tick.priceFen = *priceFen;
  tick.lots = static_cast<int32_t>(trade.volume / 100);
  tick.amountYuan = trade.sizeFigure;
  tick.buyOrderNo = *buyOrderNo;
  tick.sellOrderNo = *sellOrderNo;
  tick.buy = trade.direction == "2";
  return tick;
}

}  // namespace

bool ReadBook(std::string_view body, StockState& stock, BookPrices& prices) {
  // Only a reply that is exactly its four parts, one marker apart: the "[" that ends the bids opens
  // the trade, and the "]" that ends the trade is the last.
  const TenLevelBook book = ReadTenLevels(body);
  if (!book.whole) return false;
  const std::vector<std::string_view>& fields = book.quote;
  if (fields.size() != 9) return false;
  std::array<int32_t, 7> fen{};
  for (size_t i = 0; i < fen.size(); ++i) {
    const std::optional<int32_t> price = PriceFen(fields[i + 2]);
    if (!price) return false;
    fen[i] = *price;
  }
  if (!ReadLevel(book.trade, stock.lastFen, stock.lastLots) ||
      !ReadSide(book.bids, stock.bids, prices.bidFen) ||
      !ReadSide(book.asks, stock.asks, prices.askFen)) {
    return false;
  }
  stock.code = fields[0];
  stock.name = fields[1];
  stock.prevCloseFen = fen[0];
  stock.openFen = fen[1];
  stock.highFen = fen[2];
  stock.lowFen = fen[3];
  stock.limitUpFen = fen[5];
  stock.limitDownFen = fen[6];
  stock.bestBidFen = prices.bidFen[0];
  stock.bestAskFen = prices.askFen[0];
  return true;
}

void AddTrades(const std::vector<RecordedTrade>& trades, StockState& stock) {
  for (const RecordedTrade& trade : trades) {
    const std::optional<Tick> tick = TickOf(trade);
    if (!tick) continue;
    stock.ticks.push_back(*tick);
    stock.volumeShares += int64_t{tick->lots} * 100;
    stock.amountYuan += tick->amountYuan;
    stock.lastFen = tick->priceFen;
    stock.lastLots = tick->lots;
    stock.highFen = std::max(stock.highFen, tick->priceFen);
    stock.lowFen = std::min(stock.lowFen, tick->priceFen);
  }
}

QuoteFigures RecordedQuoteFigures(const StockState& stock, const BookPrices& prices,
                                  std::string_view date, std::string_view time) {
  QuoteFigures figures = DayFigures(stock, date, time);
  for (size_t i = 0; i < figures.bids.size(); ++i) {
    figures.bids[i] = {prices.bidFen[i], stock.bids[i].totalLots};
    figures.asks[i] = {prices.askFen[i], stock.asks[i].totalLots};
  }
  return figures;
}

}  // namespace tenlevel
