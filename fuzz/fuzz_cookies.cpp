// Cookies: merging kept and received cookies, and collecting them from a response's header block.

#include <FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/web_request.h"

using namespace tenlevel;

// The kept and received cookie texts are each capped at 512 bytes, and the header block takes
// whatever bytes remain.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::string cookies = input.ConsumeRandomLengthString(512);
  std::string received = input.ConsumeRandomLengthString(512);
  std::string headerBlock = input.ConsumeRemainingBytesAsString();

  std::string merged = MergeCookies(cookies, received);
  // The returned text must equal `cookies` as it stands after the call.
  if (merged != cookies) std::abort();
  std::string collected = CollectSetCookies(headerBlock);
  // Normalising runs after collecting, so the collection sees the raw block.
  NormaliseSetCookie(headerBlock);
  std::string none;
  // These results are discarded; the calls only run merging against collected cookies and into an
  // empty kept text.
  MergeCookies(merged, collected);
  MergeCookies(none, merged);
  return 0;
}
