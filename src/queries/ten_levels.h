#pragma once
// The ten-level quote: request "&two=CODE", raw reply into 编辑框1, and the 53 coloured segments of
// the order book in 超级编辑框_十档数据.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "queries/service_log.h"
#include "replies/ten_level_book.h"
#include "settings/settings.h"
#include "window/window_ops.h"

namespace tenlevel {

struct TenLevelSegment {
  std::string text;
  Colour colour;
  bool bold = false;
};

// The 53 segments for a book, or nullopt when it cannot be shown (fewer than 2 quote fields: also
// an empty reply or one without a quote part). Missing fields show as empty text; fields after the
// tenth of a side are not shown. Pure; thread-safe.
std::optional<std::vector<TenLevelSegment>> TenLevelSegments(const TenLevelBook& book);
// The same for a reply text (ReadTenLevels).
std::optional<std::vector<TenLevelSegment>> TenLevelSegments(std::string_view reply);

// Replaces the ten-level box's content with the book's segments in one window step; leaves it
// unchanged when the book cannot be shown.
void ShowTenLevels(WindowOps& window, const TenLevelBook& book);
// The same for a reply text (ReadTenLevels).
void ShowTenLevels(WindowOps& window, std::string_view reply);

// The worker: reads 编辑框2, POSTs "&two=CODE&key=KEY", reads the reply once and shows the raw
// reply and the book. A newer ten-level query supersedes this one: a superseded reply is dropped.
// Returns (and reports) how the query ended; a reply without a book is a failure. A shown book
// travels in the report with the stock's name (quote field 1).
QueryReport QueryTenLevels(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
