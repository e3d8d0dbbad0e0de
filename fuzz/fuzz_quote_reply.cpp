// A reply of the public quote endpoint, read as the lookup reads it, plus the change text and the
// lookup URL built from what the reply gave back.

#include <FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/settings.h"
#include "quote/public_quote.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::string previousClose = input.ConsumeRandomLengthString(32);
  std::string price = input.ConsumeRandomLengthString(32);
  std::string reply = input.ConsumeRemainingBytesAsString();
  QuoteChangeText(previousClose, price);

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
