#pragma once
// Replies of the public quote endpoint: one line per symbol,
//
//   var hq_str_sh600123="name,open,prevClose,price,...,date,time,00";\n
//
// read two ways: the public lookup's quote line (the text after the reply's last "hq_str_"), and
// every line of a several-symbol reply, as the quote table reads them.

#include <string>
#include <string_view>
#include <vector>

namespace tenlevel {

// The public lookup's quote line: the text after the last "hq_str_" of `reply` (none: no fields),
// split at every "," and every `="`, so that field 0 is the symbol and field 1 the first value.
// Whatever follows the values stays attached to the last field; the split rule holds (a separator
// at the very end gives no empty last field, none is matched inside a double-byte character).
// Views into `reply`, which must outlive them. Pure; thread-safe.
std::vector<std::string_view> ReadQuoteLineFields(std::string_view reply);

// True for a quote symbol a quote line may carry: 1 to 16 ASCII letters and digits. Pure.
bool IsPlainSymbol(std::string_view symbol);

// One quote line found in a reply. `complete` is false for a line cut off before its closing
// quote; its values are then empty.
struct QuoteLine {
  std::string symbol;
  std::vector<std::string> values;  // fields 1 and after; none for `=""`
  bool complete = false;

  bool operator==(const QuoteLine&) const = default;
};

// Every quote line of `reply`, in reply order: each "hq_str_" marker followed by a symbol of
// letters and digits (at most 16), `="`, the values separated by "," and a closing `"` on the
// same line. A marker not followed by that shape is skipped; a line whose closing quote is missing
// before the line feed or the end of the reply (a line cut short) is returned with complete =
// false, and reading goes on after that line feed. Pure; thread-safe.
std::vector<QuoteLine> ReadQuoteLines(std::string_view reply);

// The line as the endpoint writes it: `var hq_str_SYMBOL="v1,v2,...";` and a line feed, or for an
// incomplete line `var hq_str_SYMBOL="` and the line feed. ReadQuoteLines of the lines written one
// after another gives them back when every symbol is plain, no value holds "," `"` a line feed or
// "hq_str_", and the values do not end in an empty one. Pure.
std::string WriteQuoteLine(const QuoteLine& line);

}  // namespace tenlevel
