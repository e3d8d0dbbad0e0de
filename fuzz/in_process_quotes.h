#pragma once
// The quotes of a tick fill's rows, answered in-process: each lookup reads a reply of the quote
// endpoint as PublicQuoteLookup does (ReadQuoteReply), without a request, so the fuzzer spends its
// time on the rows. The request path itself has targets of its own (quote_reply, url, cookies).

#include <string>

#include "queries/tick_rows.h"
#include "quote/public_quote.h"

namespace tenlevel {

// Answers the lookups of one input in turn with a whole quote line for the code asked, the empty
// line the endpoint gives an unknown symbol, and a lookup that failed, so that every input meets
// each kind of answer the same way. Single-threaded, like a fuzz program.
class InProcessQuotes final : public RowQuotes {
 public:
  // Starts the turns again; call it at the start of every input.
  void Restart() { turn_ = 0; }

  bool Lookup(std::string& code, const QuoteOutputs& outputs) override {
    switch (turn_++ % 3) {
      case 0:
        return ReadQuoteReply(
            "var hq_str_" + QuoteMarketPrefix(code) + code + "=\"" + kLine + "\";\n", code,
            outputs);
      case 1:
        return ReadQuoteReply("var hq_str_" + QuoteMarketPrefix(code) + code + "=\"\";\n", code,
                              outputs);
      default:
        return false;
    }
  }

 private:
  // The fields after the symbol of a simulated quote line: name, open, previous close, price, ...
  static constexpr char kLine[] =
      "Fuzz,67.63,67.62,68.10,67.72,67.54,67.63,67.64,2850800,192753016,410800,67.63,782200,"
      "67.62,414700,67.61,310300,67.60,725300,67.59,179800,67.64,713100,67.65,289700,67.66,"
      "887700,67.67,383000,67.68,2024-01-02,10:00:00,00";

  unsigned turn_ = 0;
};

}  // namespace tenlevel
