// A data-service reply to "&da=": the big-order reader and the list it fills in the in-memory
// window.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "queries/big_orders.h"
#include "replies/field_lists.h"
#include "window/memory_window.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  const FieldLists records = ReadBigOrders(reply);
  size_t usable = 0;
  for (const auto& fields : records) usable += fields.size() >= 3 ? 1 : 0;
  const BigOrders orders = BigOrderRows(records);
  if (orders.rows.size() != usable || orders.hadRecords != !records.empty()) std::abort();

  static MemoryWindow window;
  ShowBigOrders(window, orders);
  if (window.Rows(Control::超级列表框_大单).size() != orders.rows.size()) std::abort();
  return 0;
}
