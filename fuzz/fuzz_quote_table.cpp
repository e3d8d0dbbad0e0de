// A several-symbol reply of the public quote endpoint: its quote lines, and the quote-table rows
// read from them, with the change and the cells of every row.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "quote/quote_table.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  for (const QuoteLine& line : ReadQuoteLines(reply)) {
    if (!IsPlainSymbol(line.symbol) || (!line.complete && !line.values.empty())) std::abort();
  }
  const std::vector<std::string> codes = {"600123", "000001", "600999", "600123"};
  const std::vector<QuoteRow> rows = QuoteRowsOfReply(reply, codes);
  if (rows.size() != codes.size()) std::abort();
  for (size_t i = 0; i < rows.size(); ++i) {
    const QuoteRow& row = rows[i];
    if (row.code != codes[i]) std::abort();
    const bool valued = row.state != QuoteState::kNoData && row.state != QuoteState::kFailed;
    // Only a whole line of the row's own symbol gives values; anything else is no data or failed,
    // and a failure always says why.
    if (valued != (row.fields[kQuoteSymbol] == row.symbol)) std::abort();
    if ((row.state == QuoteState::kFailed) == row.failure.empty()) std::abort();
    // A change exists only for a kOk row whose price and previous close are numbers, and it is
    // always a finite number.
    const auto change = ChangeOf(row);
    if (change && (row.state != QuoteState::kOk || !QuoteNumber(row.fields[kQuotePrice]) ||
                   !QuoteNumber(row.fields[kQuotePreviousClose]))) {
      std::abort();
    }
    if (change && (!std::isfinite(change->change) || !std::isfinite(change->percent))) std::abort();
    if (QuoteTableCells(row)[0] != row.code) std::abort();
  }
  if (rows[0] != rows[3]) std::abort();  // a repeated code reads the same line
  return 0;
}
