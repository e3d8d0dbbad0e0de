// Reply decodings and the GBK / UTF-8 conversions: percent-decoding into a caller's buffer, URL
// decoding, "\u" escapes, UTF-8 to GBK, every ComWebRequest decoding.

#include <FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/gbk.h"
#include "web/com_web_request.h"
#include "web/decodings.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  size_t destinationLength = input.ConsumeIntegralInRange<size_t>(0, 64);
  std::string text = input.ConsumeRemainingBytesAsString();

  // Buffers of exactly the stated sizes, so that a write past either end is caught.
  std::vector<char> whole(text.size() + 1);
  size_t written = PercentDecode(text.data(), text.size(), whole.data(), whole.size());
  if (written > text.size() || whole[written] != '\0') std::abort();
  std::vector<char> small(destinationLength);
  written = PercentDecode(text.data(), text.size(), small.empty() ? nullptr : small.data(),
                          small.size());
  if (!small.empty() && written >= small.size()) std::abort();

  UrlDecodeUtf8(text);
  DecodeUnicodeEscapes(text);
  Utf8ToCp936(text);
  for (int decoding = 0; decoding < 5; ++decoding) {
    DecodeReply(text, static_cast<ResponseDecoding>(decoding));
  }
  Utf8ToGbk(GbkToUtf8(text));
  return 0;
}
