// FetchQuoteRows: batched "list=" requests of the public quote endpoint on one connection.

#include "quote/quote_fetch.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "quote/public_quote.h"
#include "runtime/worker_context.h"
#include "web/com_web_request.h"
#include "web/request_session.h"

namespace tenlevel {
namespace {

// Sends one batch and returns its rows; fills in the batch's outcome and failure.
std::vector<QuoteRow> SendBatch(QuoteBatch& batch, RequestSession& session) {
  std::vector<QuoteRow> rows;
  if (StopRequested()) {
    batch.outcome = WebOutcome{};
    batch.outcome.failure = WebFailure::kCancelled;
  } else {
    HttpRequest request = ComRequest(batch.url);
    request.session = &session;
    HttpReply reply = SendRequest(request);
    batch.outcome = std::move(reply.outcome);
    if (batch.outcome.Succeeded()) {
      rows = QuoteRowsOfReply(QuoteReplyText(reply.body, reply.headerLines), batch.codes);
    }
  }
  if (!batch.outcome.Succeeded()) {
    batch.failure = WebFailurePhrase(batch.outcome);
    for (const std::string& code : batch.codes) {
      QuoteRow& row = rows.emplace_back();  // kFailed; the batch's failure says why
      row.code = code;
      row.symbol = QuoteMarketPrefix(code) + code;
    }
    return rows;
  }
  const auto isFailed = [](const QuoteRow& row) { return row.state == QuoteState::kFailed; };
  const auto failed = std::count_if(rows.begin(), rows.end(), isFailed);
  if (failed == 1) {
    batch.failure = std::find_if(rows.begin(), rows.end(), isFailed)->failure;
  } else if (failed > 1) {
    batch.failure =
        std::to_string(failed) + " of " + std::to_string(batch.codes.size()) +
        " symbols failed, first: " + std::find_if(rows.begin(), rows.end(), isFailed)->failure;
  }
  return rows;
}

}  // namespace

std::string QuoteListUrl(const std::vector<std::string>& codes, const Settings& settings) {
  if (codes.empty()) return {};
  std::string url = QuoteBaseUrl(settings) + "list=";
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string symbol = QuoteListSymbol(codes[i]);
    if (symbol.empty()) return {};
    if (i > 0) url += ',';
    url += symbol;
  }
  return url;
}

bool QuoteFetch::Answered() const {
  return refusal.empty() &&
         std::all_of(batches.begin(), batches.end(),
                     [](const QuoteBatch& batch) { return batch.failure.empty(); });
}

QuoteFetch FetchQuoteRows(const std::vector<std::string>& codes, const Settings& settings,
                          RequestSession* session) {
  QuoteFetch fetch;
  for (const std::string& code : codes) {
    if (QuoteListSymbol(code).empty()) {
      fetch.refusal = "not a six-digit code or market symbol: " + code;
      return fetch;
    }
  }
  std::vector<std::string> distinct;
  std::set<std::string> seen;
  for (const std::string& code : codes) {
    if (seen.insert(QuoteListSymbol(code)).second) distinct.push_back(code);
  }
  for (size_t first = 0; first < distinct.size(); first += kQuoteSymbolsPerRequest) {
    const size_t last = std::min(distinct.size(), first + kQuoteSymbolsPerRequest);
    QuoteBatch& batch = fetch.batches.emplace_back();
    batch.codes.assign(distinct.begin() + first, distinct.begin() + last);
    batch.url = QuoteListUrl(batch.codes, settings);
  }

  std::optional<RequestSession> own;
  if (session == nullptr && !fetch.batches.empty()) session = &own.emplace();
  fetch.rows.reserve(codes.size());
  // Each batch's rows come in the order of its codes, so when no symbol is asked for twice the
  // batches' rows in turn are the rows in the order asked.
  if (distinct.size() == codes.size()) {
    for (QuoteBatch& batch : fetch.batches) {
      std::vector<QuoteRow> rows = SendBatch(batch, *session);
      std::move(rows.begin(), rows.end(), std::back_inserter(fetch.rows));
    }
    return fetch;
  }
  std::map<std::string, QuoteRow> bySymbol;
  for (QuoteBatch& batch : fetch.batches) {
    for (QuoteRow& row : SendBatch(batch, *session)) {
      std::string symbol = row.symbol;
      bySymbol.insert_or_assign(std::move(symbol), std::move(row));
    }
  }
  // A symbol asked for more than once gets a copy each time, under the code as that time named it.
  for (const std::string& code : codes) {
    fetch.rows.push_back(bySymbol.at(QuoteListSymbol(code)));
    fetch.rows.back().code = code;
  }
  return fetch;
}

}  // namespace tenlevel
