#pragma once
// Quote lines the public quote endpoint really sends, as received (GBK), for the tests of every
// reader of them.

#include <string>
#include <string_view>

namespace tenlevel {

// A fund before its first trade of the day (09:41, price 0, bids and asks quoted).
extern const char* const kFundBeforeFirstTrade;
// A delisted stock: every value 0 and the status after the time -3.
extern const char* const kDelistedLine;
// The Shanghai composite index: its volume is in lots already.
extern const char* const kShanghaiIndexLine;

// The line of a Beijing stock (920371), named `symbol`: "bj920371" as the endpoint names it, or
// another symbol where a test needs the same values under a wrong name.
std::string BeijingLine(std::string_view symbol);

}  // namespace tenlevel
