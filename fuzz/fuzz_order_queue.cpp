// A data-service reply to "&wt=": the order queue display in the in-memory window.

#include <cstdint>
#include <string_view>

#include "window/memory_window.h"
#include "queries/order_queue.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  static MemoryWindow window;
  FillOrderQueue(window, reply);
  return 0;
}
