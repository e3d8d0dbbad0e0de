// A data-service reply to "&two=": the ten-level reader, the display of its book in the in-memory
// window, and the batch test's reading of the same reply.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_test.h"
#include "queries/ten_levels.h"
#include "replies/ten_level_book.h"
#include "window/memory_window.h"

using namespace tenlevel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  const TenLevelBook book = ReadTenLevels(reply);
  // A whole reply has every part; every field is a piece of the reply.
  if (book.whole && !(book.hasQuote && book.hasBids && book.hasTrade && book.hasAsks)) std::abort();
  const auto inside = [reply](std::string_view field) {
    return field.data() >= reply.data() &&
           field.data() + field.size() <= reply.data() + reply.size();
  };
  for (const auto* fields : {&book.quote, &book.bids, &book.asks}) {
    for (std::string_view field : *fields) {
      if (!inside(field)) std::abort();
    }
  }
  if (!book.trade.empty() && !inside(book.trade)) std::abort();

  static MemoryWindow window;
  auto segments = TenLevelSegments(book);
  if (segments && segments->size() != 53) std::abort();
  ShowTenLevels(window, book);

  std::vector<std::string> bidFields;
  std::string line = BatchLine(1, reply, bidFields);
  if (!line.empty() && line.substr(line.size() - 2) != "\r\n") std::abort();
  return 0;
}
