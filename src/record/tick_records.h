#pragma once
// The trades of the two tick replies as the recorder stores them: every field of a record, as sent.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "record/recorded_trade.h"

namespace tenlevel::record {

// The trades of one tick reply, newest first as sent.
struct TickTrades {
  std::vector<RecordedTrade> trades;
  // False when the reply held something the trades do not: a record that is no whole trade (fewer
  // than eight fields, or a field that is not a number written the one way the trades table writes
  // it back: see TradeRowOf) or fields beyond the eighth. The raw reply must then be kept.
  bool whole = true;
  int pageCount = 0;  // paged replies: the page count of the header
};

// Reads a real-time tick reply ("record,record,..."; a reply without "," is one record when it
// holds a "|"). An empty reply holds no trade and is whole; a reply with neither "," nor "|" (a
// failure text) is not whole. Pure.
TickTrades ReadTicksReply(std::string_view reply);

// Reads a tick page reply ("COUNT^^record/record/..."). False when the header is not a page count
// of 1 to 9 digits without a leading zero (the reply is no tick page). Pure.
bool ReadTickPageReply(std::string_view reply, TickTrades& page);

// True when the real-time reply `body` is written back byte for byte from `trades` (what
// ReadTicksReply read from it) with prices of `priceDecimals` decimals: its records joined by ",".
// Then the trades table holds all of it. Pure.
bool TicksRebuild(std::string_view body, const std::vector<RecordedTrade>& trades,
                  int priceDecimals);

// The same for a tick page: "COUNT^^", then each record after its place in the list (counting up
// by one from the first record's) and followed by "/". The page count and the places follow from
// the day's trades, which the replay serves its pages from. Pure.
bool PageRebuilds(std::string_view body, const std::vector<RecordedTrade>& trades,
                  int priceDecimals);

// The gap between the arrival of a tick reply (`receivedAt`, "YYYY-MM-DD HH:MM:SS.fff") and its
// newest trade, in ms, for a real-time reply ("ticks") or a first page ("page", page 1) with
// trades: what the replay's clock offset is the smallest of (sim/recording.h). A reply that
// arrived just after midnight with the last day's trades counts from that day. nullopt for any
// other reply. Pure.
std::optional<int64_t> ClockGapMs(std::string_view query, int page, std::string_view receivedAt,
                                  const std::vector<RecordedTrade>& trades);

}  // namespace tenlevel::record
