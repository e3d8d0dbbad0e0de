#pragma once
// One trade of the tick replies as a typed value: what the day fetch reads from the tick pages and
// the charts draw.

#include <cstdint>

namespace tenlevel {

struct Trade {
  int32_t timeMs = 0;  // milliseconds since midnight
  double price = 0;    // yuan; 0 for a record that carries no price (never charted)
  int64_t shares = 0;
};

}  // namespace tenlevel
