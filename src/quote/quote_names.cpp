/*
 * Turns FetchQuoteRows' rows into code-name pairs, skipping failed rows and empty names, and
 * reports the refusal or else the first failed batch with its URL.
 */
#include "quote/quote_names.h"

#include "quote/quote_fetch.h"
#include "quote/quote_table.h"

namespace tenlevel {

NameFetch FetchStockNames(const std::vector<std::string>& codes, const Settings& settings) {
  const QuoteFetch fetch = FetchQuoteRows(codes, settings);
  NameFetch names;
  for (const QuoteRow& row : fetch.rows) {
    if (row.state != QuoteState::kFailed && !row.fields[kQuoteName].empty())
      names.names.emplace_back(row.code, row.fields[kQuoteName]);
  }
  names.failure = fetch.refusal;
  for (const QuoteBatch& batch : fetch.batches) {
    // A refusal or an earlier failure keeps its place.
    if (names.failure.empty() && !batch.failure.empty()) {
      names.failure = batch.failure;
      names.failedUrl = batch.url;
    }
  }
  return names;
}

}  // namespace tenlevel
