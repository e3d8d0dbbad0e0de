#include "sim/replies.h"

#include <charconv>
#include <chrono>

#include "sim/universe.h"

namespace tenlevel {
namespace {

void AppendInt(std::string& out, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendPrice(std::string& out, int64_t fen) {
  AppendInt(out, fen / 100);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + fen % 100 / 10));
  out.push_back(static_cast<char>('0' + fen % 10));
}

void AppendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

void AppendLevel(std::string& out, int32_t priceFen, int64_t lots) {
  AppendPrice(out, priceFen);
  out.push_back('/');
  AppendInt(out, lots);
}

// id|HH:MM:SS.mmm|price|shares|amount|buyOrderNo|sellOrderNo|dir
void AppendTick(std::string& out, const Tick& tick) {
  AppendInt(out, tick.id);
  out.push_back('|');
  out += SessionClock(tick.timeMs, true);
  out.push_back('|');
  AppendPrice(out, tick.priceFen);
  out.push_back('|');
  AppendInt(out, int64_t{tick.lots} * 100);
  out.push_back('|');
  AppendInt(out, tick.amountYuan);
  out.push_back('|');
  AppendInt(out, tick.buyOrderNo);
  out.push_back('|');
  AppendInt(out, tick.sellOrderNo);
  out.push_back('|');
  out.push_back(tick.buy ? '2' : '1');
}

void AppendQueueSection(std::string& out, int32_t priceFen, const BookLevel& level) {
  AppendPrice(out, priceFen);
  out.push_back('|');
  AppendInt(out, static_cast<int64_t>(level.orders.size()));
  out.push_back('|');
  AppendInt(out, level.totalLots);
  const size_t shown = std::min(level.orders.size(), static_cast<size_t>(kQueueShown));
  for (size_t i = 0; i < shown; ++i) {
    out.push_back('|');
    AppendInt(out, int64_t{level.orders[i]} * 100);
  }
}

// A page field is a number only when it is one to nine ASCII digits.
int ParsePage(std::string_view text) {
  if (text.empty() || text.size() > 9) return 0;
  int page = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    page = page * 10 + (c - '0');
  }
  return page;
}

}  // namespace

std::string SessionClock(int32_t timeMs, bool withMillis) {
  constexpr int32_t kMorningMs = 2 * 3600 * 1000;
  return DayClock(timeMs < kMorningMs ? (9 * 3600 + 30 * 60) * 1000 + timeMs
                                      : 13 * 3600 * 1000 + timeMs - kMorningMs,
                  withMillis);
}

std::string DayClock(int32_t sinceMidnightMs, bool withMillis) {
  const int32_t seconds = sinceMidnightMs / 1000;
  std::string out;
  AppendTwoDigits(out, seconds / 3600);
  out.push_back(':');
  AppendTwoDigits(out, seconds / 60 % 60);
  out.push_back(':');
  AppendTwoDigits(out, seconds % 60);
  if (withMillis) {
    const int32_t millis = sinceMidnightMs % 1000;
    out.push_back('.');
    out.push_back(static_cast<char>('0' + millis / 100));
    AppendTwoDigits(out, millis % 100);
  }
  return out;
}

std::string TradingDate(int dayIndex) {
  using namespace std::chrono;
  sys_days day = year{2024} / January / 2;
  for (int i = 0; i < dayIndex; ++i) {
    do {
      day += days{1};
    } while (weekday{day} == Saturday || weekday{day} == Sunday);
  }
  const year_month_day ymd{day};
  std::string out;
  AppendInt(out, static_cast<int>(ymd.year()));
  out.push_back('-');
  AppendTwoDigits(out, static_cast<int>(static_cast<unsigned>(ymd.month())));
  out.push_back('-');
  AppendTwoDigits(out, static_cast<int>(static_cast<unsigned>(ymd.day())));
  return out;
}

std::string TenLevelsReply(const StockState& stock) {
  std::string out;
  out.reserve(320);
  out += stock.code;
  out.push_back(',');
  out += stock.name;
  for (int32_t fen : {stock.prevCloseFen, stock.openFen, stock.highFen, stock.lowFen, stock.lastFen,
                      stock.limitUpFen, stock.limitDownFen}) {
    out.push_back(',');
    AppendPrice(out, fen);
  }
  out.push_back('|');
  for (int i = 0; i < kBookLevels; ++i) {
    if (i > 0) out.push_back(',');
    AppendLevel(out, stock.bestBidFen - i, stock.bids[i].totalLots);
  }
  out.push_back('[');
  AppendLevel(out, stock.lastFen, stock.lastLots);
  out.push_back(']');
  for (int i = 0; i < kBookLevels; ++i) {
    if (i > 0) out.push_back(',');
    AppendLevel(out, stock.bestAskFen + i, stock.asks[i].totalLots);
  }
  return out;
}

std::string OrderQueueReply(const StockState& stock) {
  std::string out;
  out.reserve(800);
  AppendQueueSection(out, stock.bestBidFen, stock.bids[0]);
  out += "||||";
  AppendQueueSection(out, stock.bestAskFen, stock.asks[0]);
  return out;
}

std::string BigOrdersReply(const StockState& stock) {
  std::string out;
  int count = 0;
  for (auto it = stock.ticks.rbegin(); it != stock.ticks.rend() && count < kBigOrdersPerReply;
       ++it) {
    if (it->amountYuan < kBigOrderYuan) continue;
    if (count++ > 0) out.push_back('|');
    out += SessionClock(it->timeMs, false);
    out.push_back(',');
    AppendPrice(out, it->priceFen);
    out.push_back(',');
    AppendInt(out, it->lots);
    out.push_back(',');
    out += it->buy ? "买盘" : "卖盘";
  }
  return out;
}

std::string TicksReply(const StockState& stock) {
  std::string out;
  out.reserve(kTicksPerReply * 64);
  int count = 0;
  for (auto it = stock.ticks.rbegin(); it != stock.ticks.rend() && count < kTicksPerReply; ++it) {
    if (count++ > 0) out.push_back(',');
    AppendTick(out, *it);
  }
  return out;
}

std::string TickPageReply(const StockState& stock, std::string_view pageText) {
  const int64_t total = static_cast<int64_t>(stock.ticks.size());
  const int64_t pages = std::max<int64_t>(1, (total + kTicksPerPage - 1) / kTicksPerPage);
  int64_t page = ParsePage(pageText);
  if (page < 1 || page > pages) page = 1;
  std::string out;
  out.reserve(kTicksPerPage * 72);
  AppendInt(out, pages);
  out += "^^";
  // Every record ends in "/", so a page of a single record still holds a "/".
  const int64_t first = (page - 1) * kTicksPerPage;
  const int64_t last = std::min(total, first + kTicksPerPage);
  for (int64_t n = first; n < last; ++n) {
    AppendInt(out, n + 1);
    out.push_back('|');
    AppendTick(out, stock.ticks[static_cast<size_t>(total - 1 - n)]);
    out.push_back('/');
  }
  return out;
}

QuoteFigures DayFigures(const StockState& stock, std::string_view date, std::string_view time) {
  QuoteFigures figures;
  figures.code = stock.code;
  figures.name = stock.name;
  figures.openFen = stock.openFen;
  figures.prevCloseFen = stock.prevCloseFen;
  figures.lastFen = stock.lastFen;
  figures.highFen = stock.highFen;
  figures.lowFen = stock.lowFen;
  figures.volumeShares = stock.volumeShares;
  figures.amountYuan = stock.amountYuan;
  figures.date = date;
  figures.time = time;
  return figures;
}

std::string QuoteLineOf(const StockState& stock) {
  const std::string date = TradingDate(stock.dayIndex);
  const std::string time = SessionClock(stock.nowMs, false);
  QuoteFigures figures = DayFigures(stock, date, time);
  for (size_t i = 0; i < figures.bids.size(); ++i) {
    const int32_t step = static_cast<int32_t>(i);
    figures.bids[i] = {stock.bestBidFen - step, stock.bids[i].totalLots};
    figures.asks[i] = {stock.bestAskFen + step, stock.asks[i].totalLots};
  }
  return QuoteLineOf(figures);
}

std::string QuoteLineOf(const QuoteFigures& figures) {
  std::string out;
  out.reserve(400);
  out += "var hq_str_";
  out += MarketPrefix(figures.code);
  out += figures.code;
  out += "=\"";
  out += figures.name;
  for (int32_t fen : {figures.openFen, figures.prevCloseFen, figures.lastFen, figures.highFen,
                      figures.lowFen, figures.bids[0].priceFen, figures.asks[0].priceFen}) {
    out.push_back(',');
    AppendPrice(out, fen);
  }
  out.push_back(',');
  AppendInt(out, figures.volumeShares);
  out.push_back(',');
  AppendInt(out, figures.amountYuan);
  for (const auto* side : {&figures.bids, &figures.asks}) {
    for (const QuoteFigures::Level& level : *side) {
      out.push_back(',');
      AppendInt(out, level.lots * 100);
      out.push_back(',');
      AppendPrice(out, level.priceFen);
    }
  }
  out.push_back(',');
  out += figures.date;
  out.push_back(',');
  out += figures.time;
  out += ",00\";\n";
  return out;
}

std::string EmptyQuoteLine(std::string_view symbol) {
  std::string out = "var hq_str_";
  out += symbol;
  out += "=\"\";\n";
  return out;
}

}  // namespace tenlevel
