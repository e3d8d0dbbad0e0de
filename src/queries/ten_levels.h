#pragma once
// The ten-level quote: request "&two=CODE", raw reply into 编辑框1, and the 53 coloured segments of
// the order book in 超级编辑框_十档数据.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "window/window_ops.h"
#include "queries/service_log.h"

namespace tenlevel {

struct TenLevelSegment {
  std::string text;
  Colour colour;
  bool bold = false;
};

// The 53 segments for a reply, or nullopt when the reply cannot be shown (empty, no quote part, or
// fewer than 2 quote fields). Missing fields show as empty text. Pure; thread-safe.
std::optional<std::vector<TenLevelSegment>> TenLevelSegments(std::string_view reply);

// Replaces the ten-level box's content with the reply's segments in one window step; leaves it
// unchanged when the reply cannot be shown.
void ShowTenLevels(WindowOps& window, std::string_view reply);

// The stock name a ten-level reply gives (its second quote field), "" when it has none. Pure.
std::string StockNameOf(std::string_view reply);

// The worker: reads 编辑框2, POSTs "&two=CODE&key=KEY", and shows the raw reply and the book. A
// newer ten-level query supersedes this one: a superseded reply is dropped. Returns (and reports)
// how the query ended; a reply without a book is a failure.
QueryReport QueryTenLevels(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
