/*
 * Builds the quote lines for three indexes, for the delisted code, and maps a quote symbol back to
 * a stock code. IndexQuoteLine visits each built-in constituent through Market::Visit and sums its
 * open, last, high and low as ratios to the stock's previous close. It then scales the mean of
 * those ratios by a base level drawn from the market's seed. The delisted line uses only
 * Market::Now and the seed, and visits no stock.
 */
#include "sim/market_quotes.h"

#include <array>
#include <cmath>

#include "market/market_table.h"
#include "sim/replies.h"
#include "sim/sim_random.h"
#include "sim/universe.h"

namespace tenlevel {
namespace {

// The symbol and name written on the quote line, which stocks count as constituents, and the range
// the base level is drawn from.
struct IndexInfo {
  std::string_view symbol;
  const char* name;
  // Constituents: the built-in stocks on this exchange, or on this board when it is given.
  Exchange exchange;
  std::optional<Board> board;
  // The base level's range, in hundredths of a point.
  int64_t lowest;
  int64_t highest;
};

// With levels in hundredths of a point, 290000 to 350000 means 2900.00 to 3500.00.
const std::array<IndexInfo, 3> kIndexes = {{
    {"sh000001", "上证指数", Exchange::kShanghai, std::nullopt, 290000, 350000},
    {"sz399001", "深证成指", Exchange::kShenzhen, std::nullopt, 900000, 1150000},
    {"sz399006", "创业板指", Exchange::kShenzhen, Board::kChiNext, 180000, 240000},
}};

// The constituents' figures as shares of their previous closes, summed.
struct Constituents {
  int count = 0;
  bool traded = false;
  double open = 0;
  double last = 0;
  double high = 0;
  double low = 0;
  int64_t volumeShares = 0;
  int64_t amountMilli = 0;
  int dayIndex = 0;
  int32_t nowMs = 0;
};

// A stock with no ticks contributes 1.0, its previous close. A stock with prevClose 1000 and last
// 1050 adds 1.05 to `last`. dayIndex and nowMs end as the last visited stock's.
void Add(const StockState& s, Constituents& sum) {
  const double close = s.prevClose;
  const bool traded = !s.ticks.empty();  // before its first trade a stock stands at its close
  ++sum.count;
  sum.traded = sum.traded || traded;
  sum.open += traded ? s.open / close : 1.0;
  sum.last += traded ? s.last / close : 1.0;
  sum.high += traded ? s.high / close : 1.0;
  sum.low += traded ? s.low / close : 1.0;
  sum.volumeShares += s.volumeShares;
  sum.amountMilli += s.amountMilli;
  sum.dayIndex = s.dayIndex;
  sum.nowMs = s.nowMs;
}

// The board narrows the set only when the index names one; otherwise every listed code of the
// exchange counts.
bool IsConstituent(const IndexInfo& index, std::string_view code) {
  const std::optional<Listing> listing = ListingOf(code);
  return listing && listing->exchange == index.exchange &&
         (!index.board || listing->board == *index.board);
}

}  // namespace

std::optional<std::string> IndexQuoteLine(Market& market, std::string_view symbol) {
  size_t which = kIndexes.size();
  for (size_t i = 0; i < kIndexes.size(); ++i) {
    if (kIndexes[i].symbol == symbol) which = i;
  }
  if (which == kIndexes.size()) return std::nullopt;
  const IndexInfo& index = kIndexes[which];
  Constituents sum;
  // Only universe codes are walked, so stocks made on demand never enter an index; Visit's result
  // is ignored because these codes always exist.
  for (const std::string& code : market.Codes()) {
    if (IsConstituent(index, code)) {
      market.Visit(code, [&sum](const StockState& s) { Add(s, sum); });
    }
  }
  // No constituent: the index has nothing to show, so the symbol gets no line.
  if (sum.count == 0) return std::nullopt;
  // The draw depends on the seed and the index's position only, so every day and every request of
  // one seed gets the same base.
  SimRandom random(MixSeed(MixSeed(market.Seed(), 0x696E646578ull), which + 1));
  const double base = static_cast<double>(random.Between(index.lowest, index.highest));
  // Base times the mean ratio. Base 300000 with ratios summing to 3.03 over 3 stocks gives 303000.
  // The result is 0 until any constituent has traded.
  const auto level = [&](double share) {
    return sum.traded ? static_cast<int32_t>(std::llround(base * share / sum.count)) : 0;
  };
  const std::string date = TradingDate(sum.dayIndex);
  const std::string time = SessionClock(sum.nowMs, false);
  QuoteFigures figures;
  figures.symbol = index.symbol;
  figures.name = index.name;
  figures.tickMilli = 10;  // the market table's index tick: a level with two decimals
  figures.prevClose = static_cast<int32_t>(base);
  figures.open = level(sum.open);
  figures.last = level(sum.last);
  figures.high = level(sum.high);
  figures.low = level(sum.low);
  // The summed volume is in shares; Shanghai's line counts lots of 100.
  figures.volume =
      index.exchange == Exchange::kShanghai ? sum.volumeShares / 100 : sum.volumeShares;
  figures.amountMilli = sum.amountMilli;
  figures.date = date;
  figures.time = time;
  return QuoteLineOf(figures);
}

std::string DelistedQuoteLine(const Market& market) {
  const Market::Moment now = market.Now();
  const std::string date = TradingDate(now.dayIndex);
  const std::string time = SessionClock(now.nowMs, false);
  const std::string name = MadeUpName(market.Seed(), kDelistedCode);
  QuoteFigures figures;
  figures.symbol = *QuoteSymbolOf(kDelistedCode);
  figures.name = name;
  figures.tickMilli = ListingOf(kDelistedCode)->tickMilli;
  figures.date = date;
  figures.time = time;
  figures.status = "-3";
  return QuoteLineOf(figures);
}

// Needs a two-letter prefix followed by a six-character code. The returned view points into
// `symbol`, so it is only valid while the caller's string lives.
std::optional<std::string_view> StockCodeOfSymbol(std::string_view symbol) {
  if (symbol.size() != 8) return std::nullopt;
  const std::string_view code = symbol.substr(2);
  const std::optional<Listing> listing = ListingOf(code);
  if (!listing || listing->board == Board::kIndex) return std::nullopt;
  if (MarketPrefix(listing->exchange) != symbol.substr(0, 2)) return std::nullopt;
  // "sz600123" fails the check above it, because the code's exchange prefix is compared with the
  // symbol's first two letters.
  return code;
}

}  // namespace tenlevel
