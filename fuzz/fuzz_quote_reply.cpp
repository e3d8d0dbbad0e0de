// A reply of the public quote endpoint, read as the lookup reads it, plus the change text and the
// lookup URL built from what the reply gave back.

#include <FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "quote/public_quote.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::string previousClose = input.ConsumeRandomLengthString(32);
  std::string price = input.ConsumeRandomLengthString(32);
  std::string reply = input.ConsumeRemainingBytesAsString();
  QuoteChangeText(previousClose, price);

  std::string code = "600123";
  std::string fields[8], levels[10], changeText;
  double upper = 0, lower = 0;
  QuoteOutputs outputs;
  outputs.field1 = &fields[0];
  outputs.field2 = &fields[1];
  outputs.previousClose = &fields[2];
  outputs.price = &fields[3];
  outputs.field5 = &fields[4];
  outputs.field6 = &fields[5];
  outputs.field32 = &fields[6];
  outputs.marketPrefix = &fields[7];
  outputs.changeText = &changeText;
  for (int i = 0; i < 10; ++i) outputs.levels[i] = &levels[i];
  outputs.upperLimit = &upper;
  outputs.lowerLimit = &lower;
  if (!ReadQuoteReply(reply, code, outputs) && code != "600123") std::abort();

  Settings settings;
  std::string url = PublicQuoteUrl(code, settings);
  // Whatever code a reply hands back, the next lookup stays on the quote host's "/list=" path.
  if (url.find('?') != std::string::npos || url.find('#') != std::string::npos ||
      url.find('/', 7) != url.find("/list=")) {
    std::abort();
  }
  return 0;
}
