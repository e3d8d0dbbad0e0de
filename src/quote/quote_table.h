#pragma once
// The quote table: one row per stock read from a reply of the public quote endpoint that holds a
// quote line for each of several symbols (the answer to "list=sh600123,sz000001,..."), and the
// texts a table of such rows shows. Every function here is pure and thread-safe; texts are GBK.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replies/quote_lines.h"

namespace tenlevel {

// Field numbers of a quote line once its `="` became "," (field 0 is the symbol), as the public
// lookup numbers them. Buy level n (1-5) is the pair (kBuy1Volume + 2(n-1), kBuy1Price + 2(n-1)),
// sell level n likewise from kSell1Volume; volumes are in shares.
enum QuoteField : size_t {
  kQuoteSymbol = 0,
  kQuoteName = 1,
  kQuoteOpen = 2,
  kQuotePreviousClose = 3,
  kQuotePrice = 4,
  kQuoteHigh = 5,
  kQuoteLow = 6,
  kQuoteBid = 7,
  kQuoteAsk = 8,
  kQuoteVolume = 9,   // shares
  kQuoteAmount = 10,  // yuan
  kQuoteBuy1Volume = 11,
  kQuoteBuy1Price = 12,
  kQuoteSell1Volume = 21,
  kQuoteSell1Price = 22,
  kQuoteDate = 31,
  kQuoteTime = 32,
};

// Fields 0 to kQuoteTime: a line with fewer is short and gives no data.
inline constexpr size_t kQuoteTableFields = kQuoteTime + 1;

enum class QuoteState {
  kOk,         // a whole line with a price: the stock traded today
  kNoData,     // the endpoint answered the symbol with an empty line (`=""`): "无数据"
  kNotTraded,  // price 0 while the stock is quoted (a bid, an ask or a volume, or before the
               // session): "未成交", or "未开盘" before 09:25 China time
  kSuspended,  // price 0 with no bid, no ask and no volume during the session: "停牌"
  kDelisted,   // the status after the time is negative, or every value is 0: "退市"
  kFailed,     // no readable answer for the symbol: `failure` says why
};

// The state's name in JSON: "ok", "noData", "notTraded", "suspended", "delisted", "failed". Pure.
std::string_view QuoteStateName(QuoteState state);

// One stock of the table.
struct QuoteRow {
  std::string code;    // the code asked for: six digits, or a symbol such as "sh000001"
  std::string symbol;  // its QuoteListSymbol, "sh600123"
  QuoteState state = QuoteState::kFailed;
  // Fields 0 to kQuoteTime as received (index = field number). All empty for kNoData and kFailed.
  std::array<std::string, kQuoteTableFields> fields;
  // The values after the time, as received (the line's own trailing fields).
  std::vector<std::string> extraFields;
  // For kNotTraded: the session had not begun (before 09:25 China time).
  bool beforeOpen = false;
  // For kFailed, why, in one short ASCII phrase: "the reply holds sh600004", "the reply lacks
  // sh600123", "the line of sh600123 is cut off", "the line of sh600123 is no quote line", "the
  // line of sh600123 has no price"; "" when the request itself failed (the caller knows why).
  std::string failure;

  bool operator==(const QuoteRow&) const = default;
};

// The number a field holds: the whole field is a decimal number ("10.55", "-3", "1e3") with a
// finite value. nullopt for an empty field, a field with anything else in it ("11.56abc") or a
// value out of range: such a value is absent and nothing is computed from it. Pure.
std::optional<double> QuoteNumber(std::string_view field);

// The row of `code` (six digits, or a symbol QuoteListSymbol accepts), asked for as `symbol`
// ("sh600123", its QuoteListSymbol), given the line the reply
// holds for it (null: none), read by what the line shows:
// - kFailed without a line, with one of another symbol ("the reply holds sh600004"), with a
//   cut-off one, with one of fewer than kQuoteTableFields fields
//   (another format), or with no price (QuoteNumber of it absent or negative);
// - kNoData for an empty line;
// - kDelisted when the status (the first value after the time) is a negative number, or every
//   value from the open to the last sell level is 0;
// - with price 0: kSuspended when there is no bid, no ask and no volume and the session has begun
//   (09:25 China time, UTC+8: the line's own time, or the clock's when the line's time is no
//   time of day), kNotTraded otherwise;
// - kOk otherwise.
QuoteRow QuoteRowOf(std::string_view code, std::string_view symbol, const QuoteLine* line);

// The rows of `codes` (as QuoteRowOf takes them) from a reply (GBK text, QuoteReplyText), in the
// order of `codes`: each is matched to the first complete line of its QuoteListSymbol, or to the
// first cut-off one when there is none. A code without a line of its own fails; when the
// reply holds lines of symbols not asked for, the first such line answers the first code without
// a line of its own, and so on, and the code's failure names that line's symbol ("the reply holds
// sh600004"): the quote of another stock is never taken for the one asked for.
std::vector<QuoteRow> QuoteRowsOfReply(std::string_view reply,
                                       const std::vector<std::string>& codes);

// The text of a reply's body as GBK: converted from UTF-8 when the Content-Type header among
// `headerLines` (CRLF-separated) names charset=utf-8 (any letter case, quoted or not), taken as
// GBK otherwise; the bytes up to the first zero byte either way. Pure.
std::string QuoteReplyText(std::string_view body, std::string_view headerLines);

// The change against the previous close, for a kOk row whose previous close is a positive number:
// the change rounded to 3 decimals and the change in percent rounded to 2. nullopt otherwise, so
// that a stock without a trade never shows -100%, no division by 0 happens and nothing is computed
// from a value that is no number.
struct QuoteChange {
  double change = 0;
  double percent = 0;
};
std::optional<QuoteChange> ChangeOf(const QuoteRow& row);

// Up, down or flat against the previous close (after rounding); kNone when there is no change.
enum class QuoteDirection { kNone, kUp, kDown, kFlat };
QuoteDirection DirectionOf(const QuoteRow& row);

// The volume in whole lots of 100 shares (rounded half away from zero); nullopt when it is no
// number. A Shanghai index's line (ListingOf the symbol: an index of the Shanghai exchange) counts
// its volume in lots already and is taken as it is; every other line counts shares.
std::optional<long long> VolumeLots(const QuoteRow& row);

// The column titles: 代码, 名称, 现价, 涨跌, 涨跌幅, 成交量(手), 成交额, 买一, 卖一, 时间.
inline constexpr size_t kQuoteTableColumns = 10;
const std::array<std::string, kQuoteTableColumns>& QuoteTableTitles();

// The cells of a row under QuoteTableTitles:
// - kOk: the code, the name, the price, the change with an explicit sign and as many decimals as
//   the prices carry (2 or 3: "+0.12", "-0.123", "0.00"), the percent with two decimals ("+1.15%"),
//   the lots, the amount (below 1万 in yuan, then in 万 or 亿 with two decimals: "3.21亿"), the
//   buy 1 and sell 1 prices and the time, as received;
// - a value that is no number (QuoteNumber) is an empty cell, and the change cells are "—" when
//   there is no change (ChangeOf);
// - kNotTraded: as kOk, with "未成交" (or "未开盘" before 09:25) for the price and "—" for both
//   change cells;
// - kSuspended: as kOk, with "停牌" for both change cells;
// - kDelisted: the code, the name and "退市" for the price, the rest empty;
// - kNoData: the code and "无数据", the rest empty;
// - kFailed: the code and "请求失败", the rest empty.
std::array<std::string, kQuoteTableColumns> QuoteTableCells(const QuoteRow& row);

// A readable camelCase key for field `field` (1 to kQuoteTime): "name", "open", "previousClose",
// "price", "high", "low", "bid", "ask", "volume", "amount", "buy1Volume", "buy1Price", ...,
// "sell5Price", "date", "time"; "" for any other number. ASCII.
std::string_view QuoteFieldKey(size_t field);

}  // namespace tenlevel
