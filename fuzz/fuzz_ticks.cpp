// A data-service reply to "&zb=": the real-time tick list in the in-memory window, its lookups
// refused at once by a loopback port.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/memory_window.h"
#include "queries/ticks.h"
#include "quote_port.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  static const Settings settings = RefusingQuoteSettings();
  static MemoryWindow window;
  constexpr Control kList = Control::超级列表框_逐笔;
  DisplayTicket ticket = window.BeginDisplay(View::kTicks);
  window.ApplyDisplay(ticket, [](WindowOps& w) { w.ListClear(kList); });
  std::string code = "600123";
  FillTicks(window, ticket, kList, reply, code, settings);
  for (const auto& row : window.Rows(kList)) {
    if (row.size() < 7) std::abort();
  }
  return 0;
}
