#pragma once
// PublicQuoteLookup: one stock's quote line from the public quote endpoint, and what is derived
// from it (the change text, ten level texts, the price limits).

#include <optional>
#include <string>

#include "app/settings.h"

namespace tenlevel {

class RequestSession;

// What a lookup can hand back. The caller asks for an output by pointing it at its own variable;
// a null pointer is an output not asked for. Only outputs that are asked for and usable are
// written; the others keep the caller's values.
struct QuoteOutputs {
  std::string* field1 = nullptr;      // 1: field 1 (the name)
  std::string* field2 = nullptr;      // 2: field 2 (open)
  std::string* previousClose = nullptr;  // 3: field 3
  std::string* price = nullptr;       // 4: field 4
  std::string* field5 = nullptr;      // 5: field 5 (high)
  std::string* field6 = nullptr;      // 6: field 6 (low)
  std::string* changeText = nullptr;  // 7: e.g. "涨0.7%", "跌4.6%", "0%"
  std::string* field32 = nullptr;     // 8: field 32 (time)
  std::string* marketPrefix = nullptr;  // 9: "sh" or "sz"
  std::string* levels[10] = {};       // 10-19: level texts, pairs (29,30) ... (11,12)
  double* upperLimit = nullptr;       // 20
  double* lowerLimit = nullptr;       // 21
};

// Looks up `code` at http://<settings.quoteHost>/list=<prefix><code>. Returns true when the quote
// line is usable (34 fields or more); then, when field 0 is not empty, `code` is replaced by its
// digits. `session` (may be null) lets many lookups share one connection. Blocking; thread-safe
// with distinct sessions; honours the calling worker's stop request.
bool PublicQuoteLookup(std::string& code, const QuoteOutputs& outputs, const Settings& settings,
                       RequestSession* session = nullptr);

}  // namespace tenlevel
