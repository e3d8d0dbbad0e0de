// The simulated service's request handling: a data-service form body and a quote-list request.
// A reply never holds the key unless the request itself carried its text (a code may be echoed).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/form.h"
#include "sim/market.h"
#include "sim/service.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Market market(1, FrozenClock());
  static constexpr std::string_view kKey = "FuzzKey8213";
  if (size == 0) return 0;
  // The first byte picks the route: odd for the quote list, even for the data service.
  bool quoteList = (data[0] & 1) != 0;
  std::string request(reinterpret_cast<const char*>(data) + 1, size - 1);
  bool keyInRequest = request.find(kKey) != std::string::npos ||
                      UrlDecode(request).find(kKey) != std::string::npos;
  if (quoteList) {
    std::string reply = AnswerQuoteList(market, request);
    if (!keyInRequest && reply.find(kKey) != std::string::npos) std::abort();
    return 0;
  }
  SimReply reply = AnswerDataRequest(market, kKey, request);
  if (!keyInRequest && reply.body.find(kKey) != std::string::npos) std::abort();
  FormValue(request, "zb");
  return 0;
}
