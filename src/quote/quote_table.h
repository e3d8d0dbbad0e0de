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
  kOk,         // a whole line with a price and a previous close
  kNoData,     // the endpoint answered the symbol with an empty (`=""`) or short line: "无数据"
  kSuspended,  // a whole line whose price or previous close is 0 or unusable: no change to compute
  kFailed,     // no answer for the symbol: its request failed or its line is missing or cut off
};

// One stock of the table.
struct QuoteRow {
  std::string code;    // the code asked for: six digits, or a symbol such as "sh000001"
  std::string symbol;  // its QuoteListSymbol, "sh600123"
  QuoteState state = QuoteState::kFailed;
  // Fields 0 to kQuoteTime as received (index = field number). All empty unless the state is kOk
  // or kSuspended.
  std::array<std::string, kQuoteTableFields> fields;
  // The values after the time, as received (the line's own trailing fields).
  std::vector<std::string> extraFields;

  bool operator==(const QuoteRow&) const = default;
};

// The row of `code` (six digits, or a symbol QuoteListSymbol accepts) given the line the reply
// holds for its symbol (null: none). kFailed without a line or with an incomplete one; kNoData for
// fewer than kQuoteTableFields fields; kSuspended when the price or the previous close reads as 0
// or as no finite number; kOk otherwise.
QuoteRow QuoteRowOf(std::string_view code, const QuoteLine* line);

// The rows of `codes` (as QuoteRowOf takes them) from a reply, in the order of `codes`: each is
// matched to the first complete line of its QuoteListSymbol, or to the first cut-off one
// when there is none. Lines of symbols not asked for are ignored.
std::vector<QuoteRow> QuoteRowsOfReply(std::string_view reply,
                                       const std::vector<std::string>& codes);

// The change against the previous close, for a kOk row: the change rounded to 3 decimals and the
// change in percent rounded to 2. nullopt for any other state, so that a suspended stock never
// shows -100% and no division by 0 happens.
struct QuoteChange {
  double change = 0;
  double percent = 0;
};
std::optional<QuoteChange> ChangeOf(const QuoteRow& row);

// Up, down or flat against the previous close (after rounding); kNone when there is no change.
enum class QuoteDirection { kNone, kUp, kDown, kFlat };
QuoteDirection DirectionOf(const QuoteRow& row);

// The volume in whole lots of 100 shares (rounded half away from zero); 0 when unreadable.
long long VolumeLots(const QuoteRow& row);

// The column titles: 代码, 名称, 现价, 涨跌, 涨跌幅, 成交量(手), 成交额, 买一, 卖一, 时间.
inline constexpr size_t kQuoteTableColumns = 10;
const std::array<std::string, kQuoteTableColumns>& QuoteTableTitles();

// The cells of a row under QuoteTableTitles:
// - kOk: the code, the name, the price, the change with an explicit sign and as many decimals as
//   the prices carry (2 or 3: "+0.12", "-0.123", "0.00"), the percent with two decimals ("+1.15%"),
//   the lots, the amount (below 1万 in yuan, then in 万 or 亿 with two decimals: "3.21亿"), the
//   buy 1 and sell 1 prices and the time, as received;
// - kSuspended: as kOk, with "停牌" for both change cells when the price is 0, "—" when only the
//   previous close is 0;
// - kNoData: the code and "无数据", the rest empty;
// - kFailed: the code and "请求失败", the rest empty.
std::array<std::string, kQuoteTableColumns> QuoteTableCells(const QuoteRow& row);

// A readable camelCase key for field `field` (1 to kQuoteTime): "name", "open", "previousClose",
// "price", "high", "low", "bid", "ask", "volume", "amount", "buy1Volume", "buy1Price", ...,
// "sell5Price", "date", "time"; "" for any other number. ASCII.
std::string_view QuoteFieldKey(size_t field);

}  // namespace tenlevel
