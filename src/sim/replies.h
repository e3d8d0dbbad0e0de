#pragma once
// The reply texts of the simulated service, built from one stock's state. Every text is GBK, and
// every builder is pure and thread-safe. Prices are written with the decimals of the stock's tick:
// two on a 0.01 tick ("10.23"), three on a 0.001 tick ("1.234"). The quote line's amount is
// written in yuan, whole when it is whole ("102300"), else with the decimals it needs ("1234.5");
// a tick record's amount (its size figure) is always whole yuan, rounded half up. A level
// without orders is written as price 0 and volume 0 ("0.00/0", "0.000/0"; in the order queue a
// side without orders is "0.00|0|0"), the way the service shows an empty level.
//
//   ten levels
//   code,name,prevClose,open,high,low,price,limitUp,limitDown|b1,...,b10[price/lots]a1,...,a10
//                with every level as "price/lots"
//   order queue  bidPrice|orders|lots|v1|...|v50||||askPrice|orders|lots|v1|...   (v in shares)
//   big orders   HH:MM:SS,price,lots,买盘 or 卖盘 records joined by "|", newest first
//   ticks        id|HH:MM:SS.mmm|price|shares|amount|buyOrderNo|sellOrderNo|dir joined by ",",
//                newest first, dir "2" buy and "1" sell
//   tick page    pages^^ then records "n|" + tick record, each followed by "/", newest first
//   quote line   var hq_str_sh600123="name,open,prevClose,price,high,low,bid,ask,volume,amount,
//                b1vol,b1price,...,b5vol,b5price,a1vol,a1price,...,a5vol,a5price,date,time,00";\n
//                under the code's symbol from the market table; before the day's first trade the
//                price, open, high and low are 0 and the volume and amount 0 (the client reads a
//                line with a bid or an ask as not yet traded, one without as suspended)

#include <array>
#include <string>
#include <string_view>

#include "sim/market.h"

namespace tenlevel {

inline constexpr int kTicksPerReply = 100;
inline constexpr int kTicksPerPage = 50;
inline constexpr int kBigOrdersPerReply = 50;
inline constexpr int kQueueShown = 50;
inline constexpr int64_t kBigOrderYuan = 200000;

// The ten-level book with the day's prices and the last trade.
std::string TenLevelsReply(const StockState& stock);
// The order queues at the best bid (first) and the best ask, at most kQueueShown orders each.
std::string OrderQueueReply(const StockState& stock);
// The day's latest ticks of at least kBigOrderYuan, at most kBigOrdersPerReply.
std::string BigOrdersReply(const StockState& stock);
// The day's latest kTicksPerReply ticks.
std::string TicksReply(const StockState& stock);
// One page of kTicksPerPage of the day's ticks; `pageText` is the request's page field: a page
// number out of range or not a plain decimal number answers page 1.
std::string TickPageReply(const StockState& stock, std::string_view pageText);
// What a quote line tells of a stock (or an index): the day's prices in `tickMilli` thousandths of
// a yuan (or of a point), the totals, the five best levels of each side (best first; price 0 and
// no lots for a level that is absent), the clock texts it was taken at and its status.
struct QuoteFigures {
  struct Level {
    int32_t price = 0;
    int64_t lots = 0;
  };
  std::string symbol;     // "sh600123": the market prefix and the code
  std::string_view name;  // GBK
  int tickMilli = 10;
  int32_t open = 0;
  int32_t prevClose = 0;
  int32_t last = 0;
  int32_t high = 0;
  int32_t low = 0;
  // The volume as the line counts it: shares, but lots for a Shanghai index.
  int64_t volume = 0;
  int64_t amountMilli = 0;
  std::array<Level, 5> bids;
  std::array<Level, 5> asks;
  std::string_view date;  // YYYY-MM-DD
  std::string_view time;  // HH:MM:SS
  // The value after the time: "00" for a listed stock; a negative one (-3) says it is delisted.
  std::string_view status = "00";
};

// One quote-endpoint line for the stock, ending in a newline.
std::string QuoteLineOf(const StockState& stock);
// The stock's day figures (symbol, name, prices, volume and amount) with `date` and `time`, as the
// state holds them; the levels are left for the caller.
QuoteFigures DayFigures(const StockState& stock, std::string_view date, std::string_view time);
// The same line from its figures; QuoteLineOf(stock) is QuoteLineOf the stock's figures.
std::string QuoteLineOf(const QuoteFigures& figures);
// The line for a symbol the endpoint does not know: var hq_str_SYMBOL="";\n
std::string EmptyQuoteLine(std::string_view symbol);

// A price in whole ticks of `tickMilli` thousandths of a yuan as the replies write it: "10.23" on
// a 0.01 tick, "1.234" on a 0.001 tick. Pure.
std::string PriceText(int64_t ticks, int tickMilli);
// An amount in thousandths of a yuan as the replies write it: "102300", "1234.5", "0.125". Pure.
std::string YuanText(int64_t milli);

// "HH:MM:SS" (or with ".mmm") of a trading time of the day.
std::string SessionClock(int32_t timeMs, bool withMillis);
// "HH:MM:SS" (or with ".mmm") of a time of day in milliseconds since midnight, 0 to 86,399,999.
std::string DayClock(int32_t sinceMidnightMs, bool withMillis);
// The trading date of a simulated day, "YYYY-MM-DD"; weekends are skipped.
std::string TradingDate(int dayIndex);

}  // namespace tenlevel
