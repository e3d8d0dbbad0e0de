#pragma once
// One trade of a tick reply as the recorder stores it and the replay reads it back: every field of
// the record as sent, the volume and size figure as numbers.
//
// A real-time record is "id|HH:MM:SS.mmm|price|shares|sizeFigure|field6|field7|direction"; a paged
// record has one more field in front (its place in the list), which is no part of the trade.

#include <cstdint>
#include <string>

namespace tenlevel {

// One row of the trades table (record/schema.h). Fields are GBK, as sent.
struct RecordedTrade {
  std::string field1;  // the trade's number
  std::string time;    // "HH:MM:SS.mmm"
  std::string price;   // decimal text
  int64_t volume = 0;  // shares
  int64_t sizeFigure = 0;
  std::string field6;     // buy order number
  std::string field7;     // sell order number
  std::string direction;  // "2" = buy

  double Amount() const;  // price x volume, in yuan; 0 when the price is no plain decimal
};

}  // namespace tenlevel
