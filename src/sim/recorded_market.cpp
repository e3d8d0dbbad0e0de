/*
 * Reads a ten-level reply text into a StockState and the book's level prices, folds recorded
 * trades onto it, and builds quote figures from both. ReadBook checks the reply's shape through
 * ReadTenLevels, reads every price as whole ticks whose decimals follow the previous close, and
 * fills the stock. KeepDayFigures then strips what belongs only to the book's moment. AddTrades
 * turns each recorded trade into a Tick, dropping any it cannot carry exactly, and moves volume,
 * amount, last, open, high and low. The expected order is ReadBook, optionally KeepDayFigures,
 * then AddTrades, then RecordedQuoteFigures.
 */
#include "sim/recorded_market.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "replies/ten_level_book.h"
#include "text/text.h"

namespace tenlevel {
namespace {

// 09:30 as milliseconds since midnight; trading time counts from here, so a clock before it gives
// a negative trading time.
constexpr int32_t kMorningOpenMs = (9 * 3600 + 30 * 60) * 1000;
constexpr int32_t kMorningCloseMs = (11 * 3600 + 30 * 60) * 1000;
constexpr int32_t kAfternoonOpenMs = 13 * 3600 * 1000;
// The morning session's length, 09:30 to 11:30; afternoon trading time continues after it.
constexpr int32_t kMorningSessionMs = 2 * 3600 * 1000;

// A whole number in plain ASCII digits, without a sign or a leading zero, up to `limit`.
template <typename Number>
std::optional<Number> PlainNumber(std::string_view text,
                                  Number limit = std::numeric_limits<Number>::max()) {
  // Rejects a sign, a space or a leading zero before from_chars sees the text; "0" alone passes.
  if (text.empty() || (text.size() > 1 && text[0] == '0') || text[0] < '0' || text[0] > '9') {
    return std::nullopt;
  }
  Number value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed ("12a" fails), and an overflow of Number fails through ec.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value > limit) {
    return std::nullopt;
  }
  return value;
}

// A price in ticks of `tickMilli`: digits, a point and exactly the tick's decimals, as the
// simulator writes prices ("12.34" on a 0.01 tick, "1.234" on a 0.001 tick).
std::optional<int32_t> PriceTicks(std::string_view text, int tickMilli) {
  // A tickMilli of 1 means a 0.001 tick and three decimals; every other value gets two.
  const size_t decimals = tickMilli == 1 ? 3 : 2;
  const size_t point = text.find('.');
  // The point must sit exactly decimals + 1 from the end: "12.34" has size 5 and point 2, so 3 = 2
  // + 1.
  if (point == text.npos || text.size() - point != decimals + 1) return std::nullopt;
  int32_t scale = 1;
  int32_t fraction = 0;
  for (char c : text.substr(point + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
    fraction = fraction * 10 + (c - '0');
    scale *= 10;
  }
  const std::optional<int32_t> yuan =
      PlainNumber<int32_t>(text.substr(0, point), std::numeric_limits<int32_t>::max() / scale - 1);
  if (!yuan) return std::nullopt;
  // Example: "12.34" on a 0.01 tick gives yuan 12, scale 100 and fraction 34, so 1234 ticks.
  return *yuan * scale + fraction;
}

// The tick a book's prices are written in: 0.001 when its previous close has three decimals.
int TickMilliOf(std::string_view price) {
  const size_t point = price.find('.');
  // "12.345" has 4 characters from the point on, so a tick of 1; "12.34" or a price without a
  // point gives 10.
  return point != price.npos && price.size() - point == 4 ? 1 : 10;
}

// A level "price/lots".
bool ReadLevel(std::string_view text, int tickMilli, int32_t& priceTicks, int32_t& lots) {
  // Exactly one slash; "1.00/2/3" and "1.00" are both refused.
  const std::vector<std::string_view> parts = SplitViews(text, "/");
  if (parts.size() != 2) return false;
  const std::optional<int32_t> price = PriceTicks(parts[0], tickMilli);
  const std::optional<int32_t> volume = PlainNumber<int32_t>(parts[1]);
  if (!price || !volume) return false;
  priceTicks = *price;
  lots = *volume;
  return true;
}

bool ReadSide(const std::vector<std::string_view>& parts, int tickMilli,
              std::array<BookLevel, kBookLevels>& levels,
              std::array<int32_t, kBookLevels>& prices) {
  // A side must hold exactly kBookLevels entries. A failure midway leaves the earlier levels
  // already written.
  if (parts.size() != kBookLevels) return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    int32_t lots = 0;
    if (!ReadLevel(parts[i], tickMilli, prices[i], lots)) return false;
    levels[i].totalLots = lots;
    levels[i].orders.assign(lots > 0 ? 1 : 0, lots);  // "0.00/0": the level is absent
  }
  return true;
}

// A trade time "HH:MM:SS.fff" as trading time (see market.h); nullopt in the lunch break.
std::optional<int32_t> TradingTime(std::string_view text) {
  // Only the 12-character form is taken, so the "HH:MM:SS" form ParseDayClock also accepts is
  // refused.
  const std::optional<int32_t> clock = text.size() == 12 ? ParseDayClock(text) : std::nullopt;
  if (!clock) return std::nullopt;
  // Example: 10:00:00.000 is 36,000,000 ms, giving 1,800,000. The 09:25 auction gives -300,000.
  if (*clock < kMorningCloseMs) return *clock - kMorningOpenMs;
  // Example: 14:00:00.000 is 3,600,000 past 13:00, plus the 7,200,000 of the morning, giving
  // 10,800,000.
  if (*clock >= kAfternoonOpenMs) return *clock - kAfternoonOpenMs + kMorningSessionMs;
  // From 11:30:00.000 up to the last millisecond before 13:00.
  return std::nullopt;
}

std::optional<Tick> TickOf(const RecordedTrade& trade, int tickMilli) {
  const std::optional<int32_t> timeMs = TradingTime(trade.time);
  const std::optional<int32_t> price = PriceTicks(trade.price, tickMilli);
  const std::optional<uint32_t> id = PlainNumber<uint32_t>(trade.field1);
  const std::optional<uint32_t> buyOrderNo = PlainNumber<uint32_t>(trade.field6);
  const std::optional<uint32_t> sellOrderNo = PlainNumber<uint32_t>(trade.field7);
  // The volume is in shares: it must be whole lots of 100, and the lot count must fit int32.
  const bool wholeLots = trade.volume >= 0 && trade.volume % 100 == 0 &&
                         trade.volume / 100 <= std::numeric_limits<int32_t>::max();
  const bool knownDirection = trade.direction == "1" || trade.direction == "2";
  // The size figure cap keeps its product by 1000 below int64 overflow.
  if (!timeMs || !price || !id || !buyOrderNo || !sellOrderNo || !wholeLots || !knownDirection ||
      trade.sizeFigure < 0 || trade.sizeFigure > std::numeric_limits<int64_t>::max() / 1000) {
    return std::nullopt;
  }
  Tick tick;
  tick.id = *id;
  tick.timeMs = *timeMs;
  tick.price = *price;
  tick.lots = static_cast<int32_t>(trade.volume / 100);
  tick.amountMilli = trade.sizeFigure * 1000;
  tick.buyOrderNo = *buyOrderNo;
  tick.sellOrderNo = *sellOrderNo;
  // Direction "2" marks a buy and "1" a sell.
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
  // The quote holds the code, the name, then seven prices at fields 2 to 8.
  if (fields.size() != 9) return false;
  // fields[2] is the previous close, whose decimals set the tick for every other price of the
  // reply.
  const int tickMilli = TickMilliOf(fields[2]);
  std::array<int32_t, 7> ticks{};
  for (size_t i = 0; i < ticks.size(); ++i) {
    const std::optional<int32_t> price = PriceTicks(fields[i + 2], tickMilli);
    if (!price) return false;
    ticks[i] = *price;
  }
  // The last trade and both sides are read after the quote prices. A failure here leaves `stock`
  // partly written.
  if (!ReadLevel(book.trade, tickMilli, stock.last, stock.lastLots) ||
      !ReadSide(book.bids, tickMilli, stock.bids, prices.bid) ||
      !ReadSide(book.asks, tickMilli, stock.asks, prices.ask)) {
    return false;
  }
  stock.code = fields[0];
  stock.name = fields[1];
  stock.tickMilli = tickMilli;
  stock.prevClose = ticks[0];
  stock.open = ticks[1];
  stock.high = ticks[2];
  stock.low = ticks[3];
  stock.limitUp = ticks[5];
  stock.limitDown = ticks[6];
  // The best prices are the first levels, 0 when that level is absent ("0.00/0").
  stock.bestBid = prices.bid[0];
  stock.bestAsk = prices.ask[0];
  return true;
}

void KeepDayFigures(StockState& stock, BookPrices& prices) {
  // Only the moment's figures are zeroed; code, name, tick, previous close and limits are left as
  // ReadBook set them.
  stock.open = stock.high = stock.low = stock.last = stock.lastLots = 0;
  stock.bestBid = stock.bestAsk = 0;
  stock.bids = {};
  stock.asks = {};
  prices = {};
}

void AddTrades(const std::vector<RecordedTrade>& trades, StockState& stock) {
  // Trades arrive oldest first, so last and lastLots end as the newest trade.
  for (const RecordedTrade& trade : trades) {
    const std::optional<Tick> tick = TickOf(trade, stock.tickMilli);
    if (!tick) continue;
    stock.ticks.push_back(*tick);
    // Lots back to shares: 3 lots add 300.
    stock.volumeShares += int64_t{tick->lots} * 100;
    stock.amountMilli += tick->amountMilli;
    stock.last = tick->price;
    stock.lastLots = tick->lots;
    // A price of 0 is none yet: a stock without a book, or a book taken before the first trade.
    if (stock.open == 0) stock.open = tick->price;
    // Starting from 0, the first trade's price always becomes the high, since prices are never
    // negative.
    stock.high = std::max(stock.high, tick->price);
    // Unlike the high, the low needs the 0 check, or min would keep 0.
    stock.low = stock.low == 0 ? tick->price : std::min(stock.low, tick->price);
  }
}

QuoteFigures RecordedQuoteFigures(const StockState& stock, const BookPrices& prices,
                                  std::string_view date, std::string_view time) {
  QuoteFigures figures = DayFigures(stock, date, time);
  // Each level keeps its price as sent, beside that level's total volume.
  for (size_t i = 0; i < figures.bids.size(); ++i) {
    figures.bids[i] = {prices.bid[i], stock.bids[i].totalLots};
    figures.asks[i] = {prices.ask[i], stock.asks[i].totalLots};
  }
  return figures;
}

}  // namespace tenlevel
