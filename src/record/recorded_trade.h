#pragma once
// One trade of a tick reply as the recorder reads it and the replay hands it on: every field of
// the record as sent, the volume and size figure as numbers; and the same trade as the trades
// table holds it, every field a number (record/schema.h).
//
// A real-time record is "id|HH:MM:SS.mmm|price|shares|sizeFigure|field6|field7|direction"; a paged
// record has one more field in front (its place in the list), which is no part of the trade.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tenlevel {

// A trade's fields as sent. Fields are GBK.
struct RecordedTrade {
  std::string field1;  // the trade's number
  std::string time;    // "HH:MM:SS.mmm"
  std::string price;   // decimal text
  int64_t volume = 0;  // shares
  int64_t sizeFigure = 0;
  std::string field6;     // buy order number
  std::string field7;     // sell order number
  std::string direction;  // "2" = buy
};

// A trade as a row of the trades table.
struct TradeRow {
  int64_t field1 = 0;
  int32_t timeMs = 0;  // ms since midnight, the market's clock
  int64_t price = 0;   // thousandths of a yuan
  int64_t volume = 0;  // shares
  int64_t sizeFigure = 0;
  int64_t field6 = 0;
  int64_t field7 = 0;
  int64_t direction = 0;
  int priceDecimals = 2;  // the decimals the price was sent with; no column of the table

  bool operator==(const TradeRow&) const = default;
};

// The row of `trade` when every field is a plain number written the one way it is written back
// (no sign, no leading zero, a time "HH:MM:SS.mmm", a price with two or three decimals); nullopt
// otherwise. Pure.
std::optional<TradeRow> TradeRowOf(const RecordedTrade& trade);

// The trade of `row` with its price written with `priceDecimals` (2 or 3) decimals: for a row
// read from a trade, the trade's fields exactly when `priceDecimals` is the row's own. Pure.
RecordedTrade RecordedTradeOf(const TradeRow& row, int priceDecimals);

// "HH:MM:SS.mmm" (hours 00 to 23) as ms since midnight; nullopt for any other text. Pure.
std::optional<int32_t> ClockMsOf(std::string_view text);

// "id|HH:MM:SS.mmm|price|shares|sizeFigure|field6|field7|direction". Pure.
std::string TradeRecordText(const RecordedTrade& trade);

}  // namespace tenlevel
