#pragma once
// FetchQuoteRows: the quote table of many codes from the public quote endpoint, up to
// kQuoteSymbolsPerRequest symbols per request, all requests of a fetch on one kept-alive
// connection.

#include <string>
#include <vector>

#include "quote/quote_table.h"
#include "settings/settings.h"
#include "web/web_outcome.h"

namespace tenlevel {

class RequestSession;

// The most symbols one request asks for.
inline constexpr size_t kQuoteSymbolsPerRequest = 100;

// The URL of one request for `codes` (six-digit codes or market symbols, at least one):
// QuoteBaseUrl + "list=" + their QuoteListSymbols joined by ",", such as
// ".../list=sh600123,sz000001,sh000001". Returns "" when a code is neither (QuoteListSymbol gives
// ""), so that no text can reach another path, query or host. Pure.
std::string QuoteListUrl(const std::vector<std::string>& codes, const Settings& settings);

// One request of a fetch.
struct QuoteBatch {
  std::vector<std::string> codes;  // the codes it asked for, in order
  std::string url;                 // QuoteListUrl of them; may hold credentials: show it with
                                   // ShownServiceUrl
  WebOutcome outcome;              // how the request went (kCancelled when it was never sent)
  // Why the batch gave no usable answer, in one short ASCII phrase: WebFailurePhrase of the
  // outcome; for a 2xx reply that answers one of its symbols with no readable line (QuoteRowOf:
  // none, a cut-off or foreign one), that row's failure ("the reply holds sh600004"), or for
  // several "N of M symbols failed, first: " and the first one's. "" when every symbol was
  // answered (with a quote or as unknown).
  std::string failure;
};

struct QuoteFetch {
  // Not empty when nothing was sent because a code is neither six digits nor a market symbol
  // QuoteListSymbol accepts: "not a six-digit code or market symbol: X" naming the first bad code
  // (GBK as given). An empty list of codes is no refusal: it sends
  // nothing and is answered.
  std::string refusal;
  // One row per code asked for, in the order asked (a repeated code gets a row each time). A
  // code whose batch failed, or whose line the reply lacks, cuts off or replaces by another
  // symbol's, has state kFailed: it is never taken for a code without data.
  std::vector<QuoteRow> rows;
  // One entry per request, in the order sent: every distinct symbol once, in first-seen order, in
  // chunks of kQuoteSymbolsPerRequest ("000001" and "sz000001" are one).
  std::vector<QuoteBatch> batches;

  // True when nothing was refused and every batch answered.
  bool Answered() const;
};

// Fetches the rows of `codes` (each six ASCII digits or a market symbol), one GET of QuoteListUrl per batch, the
// request ComWebRequest would send with its defaults (15-second stage time-outs, the proxy rule
// and CA file of the web settings), its reply read as QuoteReplyText (GBK, or UTF-8 when labelled
// so). The batches are sent one after another on
// `session` (the caller keeps it; null: a session of the call's own), so they share one connection;
// a failed batch does not stop the ones after it. A stop request of the calling worker ends the
// fetch: the running request is aborted and later batches are not sent; all of them report
// kCancelled. Blocking: call from a worker thread, never from the GUI thread. Thread-safe as long
// as no session is used by two calls at once. Each batch's outcome tells how its request went.
QuoteFetch FetchQuoteRows(const std::vector<std::string>& codes, const Settings& settings,
                          RequestSession* session = nullptr);

}  // namespace tenlevel
