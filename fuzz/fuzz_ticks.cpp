// A data-service reply to "&zb=": read into its records, written back byte for byte, and shown as
// the real-time tick list in the in-memory window, its lookups answered in-process.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "in_process_quotes.h"
#include "queries/ticks.h"
#include "replies/tick_replies.h"
#include "window/memory_window.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  const RealTimeTicks ticks = ReadRealTimeTicks(reply);
  // The reader loses nothing: its model writes the reply again, and reads as itself.
  const std::string written = WriteRealTimeTicks(ticks);
  if (written != reply || !(ReadRealTimeTicks(written) == ticks)) std::abort();
  static InProcessQuotes quotes;
  quotes.Restart();
  static MemoryWindow window;
  constexpr Control kList = Control::超级列表框_逐笔;
  DisplayTicket ticket = window.BeginDisplay(View::kTicks);
  window.ApplyDisplay(ticket, [](WindowOps& w) { w.ListClear(kList); });
  std::string code = "600123";
  FillTicks(window, ticket, kList, ticks, code, quotes);
  for (const auto& row : window.Rows(kList)) {
    if (row.size() < 7) std::abort();
  }
  return 0;
}
