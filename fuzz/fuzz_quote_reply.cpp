// A reply of the public quote endpoint: its last quote line's fields, the lookup's reading of them,
// the change text and the lookup URL built from what the reply gave back.

#include <FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "quote/public_quote.h"
#include "replies/quote_lines.h"
#include "settings/settings.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::string previousClose = input.ConsumeRandomLengthString(32);
  std::string price = input.ConsumeRandomLengthString(32);
  std::string reply = input.ConsumeRemainingBytesAsString();
  QuoteChangeText(previousClose, price);

  // Every field is a piece of the reply.
  for (std::string_view field : ReadQuoteLineFields(reply)) {
    if (field.data() < reply.data() || field.data() + field.size() > reply.data() + reply.size()) {
      std::abort();
    }
  }

  std::string code = "600123";
  QuoteValues values;
  if (!ReadQuoteReply(reply, code, values.Outputs()) && code != "600123") std::abort();

  Settings settings;
  std::string url = PublicQuoteUrl(code, settings);
  // Whatever code a reply hands back, the next lookup stays on the quote host's "/list=" path.
  if (url.find('?') != std::string::npos || url.find('#') != std::string::npos ||
      url.find('/', 7) != url.find("/list=")) {
    std::abort();
  }
  return 0;
}
