#pragma once
// The simulated service's answers, apart from HTTP: the data service's form POST and the quote
// endpoint's "/list=" request. Thread-safe (the market locks each stock on its own).

#include <functional>
#include <string>
#include <string_view>

#include "sim/market.h"

namespace tenlevel {

// A request body larger than this is refused (413). The data service's forms take a hundred bytes;
// the bound keeps a client from making the service buffer megabytes per connection.
inline constexpr size_t kMaxRequestBody = 64 * 1024;

// One answer of the data service. (Named apart from the client's ServiceReply: both live in this
// namespace, and a program may link both.)
struct SimReply {
  int status = 200;
  std::string body;  // GBK
  std::string kind;  // "two", "wt", "da", "zb", "page" or "-" when the query is not known
  std::string code;  // the requested code as sent (decoded); never the key
};

// A data-service request, read: `reply` holds the kind and the code with status 200 and an empty
// body, and `page` the page field of a tick page; or `reply` is the failure to send (status not
// 200).
struct DataQuery {
  SimReply reply;
  std::string page;
};

// Reads a data-service body the way AnswerDataRequest does, up to the stock: checks the key, then
// which query it names. Pure.
DataQuery ReadDataQuery(std::string_view accessKey, std::string_view body);

// The failure for a code the service does not know (404), for a query of `kind`.
SimReply UnknownCodeReply(std::string kind, std::string code);

// Answers one data-service body such as "&two=600123&key=...". Exactly one of the fields two, wt,
// da and zb names the query; zb with a page field asks for a tick page. Failures answer a short
// GBK text without "|", "," or "/" (which the client shows but parses into nothing): a missing or
// wrong key 403 (checked first, in constant time; an empty `accessKey` accepts no key), an unknown
// query 400, a code the market does not visit (Market::Visit: no board's, an index's, the delisted
// one) 404.
SimReply AnswerDataRequest(Market& market, std::string_view accessKey, std::string_view body);

// Answers "/list=" followed by `symbols`, a ","-separated list such as "sh600123,sz000001": one
// quote line per symbol in request order. A stock the market visits under its own symbol
// (QuoteSymbolOf its code) gets its quote, the delisted code its delisted line and the three
// indexes theirs (market_quotes.h); any other symbol of letters and digits (at most 16) gets the
// empty line; anything else is left out, so nothing a request sends ends up in the reply
// unchecked. At most 100 symbols.
std::string AnswerQuoteList(Market& market, std::string_view symbols);

// Appends the quote line of `symbol` (letters and digits, at most 16) to `out`; false, appending
// nothing, for a symbol it does not know.
using QuoteLineLookup = std::function<bool(std::string_view symbol, std::string& out)>;

// AnswerQuoteList with the stocks' lines from `lookup`; the same rules for the symbols.
std::string AnswerQuoteList(std::string_view symbols, const QuoteLineLookup& lookup);

// What a simulated service answers: the live market or a recorded day. Implementations are
// thread-safe: the server calls them from its connection threads.
class Responder {
 public:
  virtual ~Responder() = default;
  // As AnswerDataRequest.
  virtual SimReply AnswerData(std::string_view accessKey, std::string_view body) = 0;
  // As AnswerQuoteList.
  virtual std::string AnswerQuotes(std::string_view symbols) = 0;
};

// The text of an HTTP-level failure (a bad path or method, a body over kMaxRequestBody, too many
// connections, ...).
std::string HttpErrorText(int status);

}  // namespace tenlevel
