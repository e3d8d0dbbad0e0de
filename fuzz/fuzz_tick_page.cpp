// A data-service reply to "&zb=...&page=": read into its page count and records, written back byte
// for byte, and shown as the page count and the paged tick list in the in-memory window, its
// lookups answered in-process.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "in_process_quotes.h"
#include "queries/tick_page.h"
#include "replies/tick_replies.h"
#include "window/memory_window.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  const PagedTicks page = ReadPagedTicks(reply);
  // The reader loses nothing: its model writes the reply again, and reads as itself.
  const std::string written = WritePagedTicks(page);
  if (written != reply || !(ReadPagedTicks(written) == page)) std::abort();
  static InProcessQuotes quotes;
  quotes.Restart();
  static MemoryWindow window;
  constexpr Control kList = Control::超级列表框_逐笔1;
  DisplayTicket ticket = window.BeginDisplay(View::kTickPage);
  window.ApplyDisplay(ticket, [](WindowOps& w) { w.ListClear(kList); });
  std::string code = "000001";
  FillTickPage(window, ticket, kList, page, code, quotes);
  return 0;
}
