// A data-service reply to "&da=": the big-order list in the in-memory window.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "window/memory_window.h"
#include "queries/big_orders.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  static MemoryWindow window;
  BigOrders orders = BigOrderRows(reply);
  FillBigOrders(window, reply);
  if (window.Rows(Control::超级列表框_大单).size() != orders.rows.size()) std::abort();
  return 0;
}
