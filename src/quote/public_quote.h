#pragma once
// PublicQuoteLookup: one stock's quote line from the public quote endpoint, and what is derived
// from it (the change text, ten level texts, the price limits).

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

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
  std::string* changeText = nullptr;  // 7: QuoteChangeText (not written when there is none)
  std::string* field32 = nullptr;     // 8: field 32 (time)
  std::string* marketPrefix = nullptr;  // 9: "sh" or "sz"
  std::string* levels[10] = {};       // 10-19: level texts, pairs (29,30) ... (11,12)
  double* upperLimit = nullptr;       // 20
  double* lowerLimit = nullptr;       // 21
};

// Every output of a lookup held by value, for callers that ask for them all. Outputs the lookup
// does not write keep their empty values.
struct QuoteValues {
  std::string name, open, previousClose, price, high, low, changeText, time, marketPrefix;
  std::string levels[10];
  double upperLimit = 0;
  double lowerLimit = 0;

  // Outputs that ask for every value, pointing at these members (valid while this object lives).
  QuoteOutputs Outputs();
};

// The market prefix of a code: "sh" when it begins with "6", "sz" otherwise, "" for an empty code.
// Pure.
std::string QuoteMarketPrefix(std::string_view code);

// The base the lookup's URL starts from: settings.quoteUrl, with a "/" added unless it ends in "/"
// or holds a query ("https://host" gives "https://host/", "https://host/hq" "https://host/hq/");
// without one, "http://" + settings.quoteHost + "/" (a
// quote host that is written as a URL, "https://host:443", is taken as the base URL). Pure.
std::string QuoteBaseUrl(const Settings& settings);

// The lookup's URL: QuoteBaseUrl + "list=" + QuoteMarketPrefix(code) + the code, each code byte
// outside 0-9 A-Z a-z - . _ ~ percent-encoded so that no code can reach another path, query or
// host (a six-digit code stays as it is). Pure.
std::string PublicQuoteUrl(std::string_view code, const Settings& settings);

// The change text of a quote: the change of `price` against `previousClose` in percent, rounded to
// one decimal, as "涨0.7%" (up), "跌4.6%" (down) or "0%" (unchanged after rounding). nullopt when
// either value reads as 0 (a stock before the open or suspended): there is no change to show. Pure.
std::optional<std::string> QuoteChangeText(std::string_view previousClose, std::string_view price);

// Reads a reply of the quote endpoint: the fields after its last "hq_str_". Returns false, changing
// nothing, when there are fewer than 34 fields. Otherwise writes the outputs of PublicQuoteLookup
// (all but marketPrefix), replaces `code` by the digits of field 0 when that is not empty, and
// returns true. Pure apart from the outputs.
bool ReadQuoteReply(std::string_view reply, std::string& code, const QuoteOutputs& outputs);

// Looks up `code` with a GET of PublicQuoteUrl (15-second time-outs, reply taken as GBK text),
// over http or https (certificates verified, redirects followed but never from https to http),
// through the proxy the web settings choose (ChooseProxy). LastWebOutcome() tells how it went.
// Writes marketPrefix first when the code is not empty. Returns ReadQuoteReply's verdict on the
// reply: false (no other output written, `code` unchanged) when the endpoint cannot be reached or
// the reply holds no usable line. `session` (may be null; the caller keeps it) lets many lookups
// share one connection. Blocking; thread-safe with distinct sessions; honours the calling worker's
// stop request.
bool PublicQuoteLookup(std::string& code, const QuoteOutputs& outputs, const Settings& settings,
                       RequestSession* session = nullptr);

}  // namespace tenlevel
