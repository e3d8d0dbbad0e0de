// A data-service reply to "&wt=": the order-queue reader and the display of its sides in the
// in-memory window.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "queries/order_queue.h"
#include "replies/field_lists.h"
#include "window/memory_window.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  const FieldLists sections = ReadOrderQueue(reply);
  const OrderQueue queue = OrderQueueSides(sections);
  // A side is there exactly when its section is and has its three header fields.
  const auto usable = [&sections](size_t i) {
    return sections.size() >= 2 && sections[i].size() >= 3;
  };
  if (queue.bid.has_value() != usable(0) || queue.ask.has_value() != usable(1)) std::abort();

  static MemoryWindow window;
  ShowOrderQueue(window, queue);
  return 0;
}
