#pragma once
// The order queue at the best bid and ask: request "&wt=CODE", raw reply into 编辑框1, and for each
// side a caption label (price and two figures) and a rich-text box listing every queued order in
// lots, ten to a line, coloured by size.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "queries/service_log.h"
#include "replies/field_lists.h"
#include "settings/settings.h"
#include "window/window_ops.h"

namespace tenlevel {

// One queued order as shown: its lots as text and the colour of that text.
struct QueueEntry {
  std::string text;
  Colour colour = 0;
};

// One side of the reply: the label caption and what goes into the side's box: every entry in
// queue order as a coloured insertion (the four spaces are added by the window), with a line
// break before the 11th, 21st, ... entry and never after the last.
struct QueueSide {
  std::string caption;
  std::vector<RichInsertion> insertions;
};

// The two sides; a side is absent when its section cannot be used (fewer than three fields, or a
// reply of fewer than two sections).
struct OrderQueue {
  std::optional<QueueSide> bid;
  std::optional<QueueSide> ask;
};

// The entry for a volume field in shares: lots = volume / 100 rounded to 2 decimals; black below
// three characters of the whole rounded lots, violet at three, red from four (a minus sign counts).
// Text that does not start with a number counts as 0. Pure; thread-safe.
QueueEntry QueueEntryFor(std::string_view volume);

// The sides of a reply's sections (ReadOrderQueue): the first is the bid, the second the ask;
// later sections are ignored. Pure; thread-safe.
OrderQueue OrderQueueSides(const FieldLists& sections);
// The same for a reply text.
OrderQueue OrderQueueSides(std::string_view reply);

// One window step: empties both boxes, then writes the label and box of each present side, bid
// first. An absent side's label keeps its text.
void ShowOrderQueue(WindowOps& window, const OrderQueue& queue);

// OrderQueueSides + ShowOrderQueue.
void FillOrderQueue(WindowOps& window, std::string_view reply);

// The worker: reads 编辑框2, POSTs "&wt=CODE&key=KEY", then shows the raw reply and both sides in
// one step. A newer order-queue query supersedes this one: a superseded reply is dropped. Returns
// (and reports) how the query ended; a reply with neither side is a failure.
QueryReport QueryOrderQueue(WindowOps& window, const Settings& settings);

}  // namespace tenlevel
