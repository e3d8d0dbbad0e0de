#pragma once
// FetchStockNames: the names of many stocks from the public quote endpoint, asked for the way the
// watchlist asks for its quotes (FetchQuoteRows).

#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"

namespace tenlevel {

struct NameFetch {
  // Code and name (GBK, as the endpoint gave it) of every code answered with a name, in the order
  // asked.
  std::vector<std::pair<std::string, std::string>> names;
  // Why some or all names are missing, in one short ASCII phrase: the refusal of a code that is no
  // code or symbol, or the failure of the first request that failed (QuoteBatch::failure, such as
  // "connection refused", or "cancelled" when the calling worker was asked to stop). "" when every
  // request answered.
  std::string failure;
  // The URL of that request ("" for a refusal). It may hold credentials: show it with
  // ShownServiceUrl.
  std::string failedUrl;
};

// Fetches the names of `codes` (six-digit codes or market symbols) with FetchQuoteRows: up to
// kQuoteSymbolsPerRequest symbols per request, on one connection. A code answered without data
// (`=""`), with a failed or foreign line, or in a failed request gets no name; a failed request
// does not stop the ones after it. A stop request of the calling worker ends it at once.
// Blocking: call from a worker thread. Thread-safe.
NameFetch FetchStockNames(const std::vector<std::string>& codes, const Settings& settings);

}  // namespace tenlevel
