#pragma once
// The trades of the two tick replies as the recorder stores them: every field of a record, as sent.
//
// A real-time record is "id|HH:MM:SS.mmm|price|shares|sizeFigure|field6|field7|direction"; a paged
// record has one more field in front (its place in the list), which is no part of the trade.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tenlevel::record {

// One trade, its fields as sent (GBK), plus the amount derived from them.
struct RecordedTrade {
  std::string field1;  // the trade's number
  std::string time;    // "HH:MM:SS.mmm"
  std::string price;   // decimal text
  int64_t volume = 0;  // shares
  int64_t sizeFigure = 0;
  std::string field6;     // buy order number
  std::string field7;     // sell order number
  std::string direction;  // "2" = buy

  double Amount() const;  // price x volume, in yuan
};

// The trades of one tick reply, newest first as sent.
struct TickTrades {
  std::vector<RecordedTrade> trades;
  // False when the reply held something the trades do not: a record that is no whole trade
  // (fewer than eight fields, or a time, price, volume or size figure that is not a number) or
  // fields beyond the eighth. The raw reply must then be kept.
  bool whole = true;
  int pageCount = 0;  // paged replies: the page count of the header
};

// Reads a real-time tick reply ("record,record,..."; a reply without "," is one record when it
// holds a "|"). An empty reply holds no trade and is whole; a reply with neither "," nor "|" (a
// failure text) is not whole. Pure.
TickTrades ReadTicksReply(std::string_view reply);

// Reads a tick page reply ("COUNT^^record/record/..."). False when the header is not a page count
// of 1 to 9 digits (the reply is no tick page). Pure.
bool ReadTickPageReply(std::string_view reply, TickTrades& page);

}  // namespace tenlevel::record
