#pragma once
// PublicQuoteLookup: one stock's quote line from the public quote endpoint, and what is derived
// from it (the change text, ten level texts, the price limits).

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "web/web_outcome.h"

namespace tenlevel {

class RequestSession;

// What a lookup can hand back. The caller asks for an output by pointing it at its own variable;
// a null pointer is an output not asked for. Only outputs that are asked for and usable are
// written; the others keep the caller's values.
// The texts are the quote line's fields as received.
struct QuoteOutputs {
  std::string* field1 = nullptr;         // the stock's name
  std::string* field2 = nullptr;         // today's opening price
  std::string* previousClose = nullptr;  // the previous day's closing price
  std::string* price = nullptr;          // the current price
  std::string* field5 = nullptr;         // today's highest price
  std::string* field6 = nullptr;         // today's lowest price
  // The change against the previous close (QuoteChangeText); not written when there is none.
  std::string* changeText = nullptr;
  std::string* field32 = nullptr;       // the time of the quote
  std::string* marketPrefix = nullptr;  // the code's QuoteMarketPrefix: "sh", "sz" or "bj"
  // The ten price levels as "price    lots": the sell side from the fifth level to the first,
  // then the buy side from the fifth level to the first. Written only for a line with a name.
  std::string* levels[10] = {};
  // The price limits, the previous close plus and minus 10% (three decimals); written with the
  // levels.
  double* upperLimit = nullptr;
  double* lowerLimit = nullptr;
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

// The market prefix of a code: for six digits in a range the market table lists on another
// exchange than Shenzhen, that exchange's prefix ("sh" for 510300 and 900901, "bj" for 920371);
// otherwise "sh" when the code begins with "6" and "sz" for anything else (Shenzhen's codes, and
// any text that is no six digits: "sh600123" gives "sz"); "" for an empty code. Pure.
std::string QuoteMarketPrefix(std::string_view code);

// The symbol a "list=" request asks for to quote `codeOrSymbol`: a six-digit code with its
// QuoteMarketPrefix ("510300" -> "sh510300", "000001" -> "sz000001"); a symbol with its market
// prefix that the market table lists, as it is ("sh000001", "sz399001", "bj920371"); "" for any
// other text ("sz600000", "60012"). Pure.
std::string QuoteListSymbol(std::string_view codeOrSymbol);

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
// through the proxy the web settings choose (ChooseProxy). `outcome`, when given, receives how the
// request went (web_outcome.h).
// Writes marketPrefix first when the code is not empty. Returns ReadQuoteReply's verdict on the
// reply: false (no other output written, `code` unchanged) when the endpoint cannot be reached or
// the reply holds no usable line. `session` (may be null; the caller keeps it) lets many lookups
// share one connection. Blocking; thread-safe with distinct sessions; honours the calling worker's
// stop request.
bool PublicQuoteLookup(std::string& code, const QuoteOutputs& outputs, const Settings& settings,
                       RequestSession* session = nullptr, WebOutcome* outcome = nullptr);

}  // namespace tenlevel
