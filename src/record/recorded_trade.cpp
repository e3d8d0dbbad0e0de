#include "record/recorded_trade.h"

#include "text/text.h"

namespace tenlevel {

double RecordedTrade::Amount() const {
  return PlainDecimal(price).value_or(0) * static_cast<double>(volume);
}

}  // namespace tenlevel
