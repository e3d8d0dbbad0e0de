// A data-service reply to "&two=": the ten-level display in the in-memory window, and the batch
// test's reading of the same reply.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "window/memory_window.h"
#include "batch/batch_test.h"
#include "queries/ten_levels.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  static MemoryWindow window;
  auto segments = TenLevelSegments(reply);
  if (segments && segments->size() != 53) std::abort();
  ShowTenLevels(window, reply);

  std::vector<std::string> bidFields;
  std::string line = BatchLine(1, reply, bidFields);
  if (!line.empty() && line.substr(line.size() - 2) != "\r\n") std::abort();
  return 0;
}
