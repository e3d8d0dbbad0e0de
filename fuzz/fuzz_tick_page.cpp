// A data-service reply to "&zb=...&page=": the page count and the paged tick list in the in-memory
// window, its lookups answered in-process.

#include <cstdint>
#include <string>
#include <string_view>

#include "window/memory_window.h"
#include "in_process_quotes.h"
#include "queries/tick_page.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  static InProcessQuotes quotes;
  quotes.Restart();
  static MemoryWindow window;
  constexpr Control kList = Control::超级列表框_逐笔1;
  DisplayTicket ticket = window.BeginDisplay(View::kTickPage);
  window.ApplyDisplay(ticket, [](WindowOps& w) { w.ListClear(kList); });
  std::string code = "000001";
  FillTickPage(window, ticket, kList, reply, code, quotes);
  return 0;
}
