#pragma once
// The reply texts of the simulated service, built from one stock's state. Every text is GBK, and
// every builder is pure and thread-safe. Prices are written with two decimals ("10.23").
//
//   ten levels
//   code,name,prevClose,open,high,low,price,limitUp,limitDown|b1,...,b10[price/lots]a1,...,a10
//                with every level as "price/lots"
//   order queue  bidPrice|orders|lots|v1|...|v50||||askPrice|orders|lots|v1|...   (v in shares)
//   big orders   HH:MM:SS,price,lots,买盘 or 卖盘 records joined by "|", newest first
//   ticks        id|HH:MM:SS.mmm|price|shares|amountYuan|buyOrderNo|sellOrderNo|dir joined by ",",
//                newest first, dir "2" buy and "1" sell
//   tick page    pages^^ then records "n|" + tick record, each followed by "/", newest first
//   quote line   var hq_str_sh600123="name,open,prevClose,price,high,low,bid,ask,volume,amount,
//                b1vol,b1price,...,b5vol,b5price,a1vol,a1price,...,a5vol,a5price,date,time,00";\n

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
// One quote-endpoint line for the stock, ending in a newline.
std::string QuoteLine(const StockState& stock);
// The line for a symbol the endpoint does not know: var hq_str_SYMBOL="";\n
std::string EmptyQuoteLine(std::string_view symbol);

// "HH:MM:SS" (or with ".mmm") of a trading time of the day.
std::string SessionClock(int32_t timeMs, bool withMillis);
// The trading date of a simulated day, "YYYY-MM-DD"; weekends are skipped.
std::string TradingDate(int dayIndex);

}  // namespace tenlevel
