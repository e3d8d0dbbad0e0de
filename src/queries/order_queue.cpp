/*
 * Turns an order-queue reply into two displayable sides and writes them to the window.
 * ReadOrderQueue splits the reply into sections, and SideOf builds one side per section: a caption
 * from its first three fields, and a coloured insertion from QueueEntryFor for every later field.
 * ShowOrderQueue clears both boxes and writes each present side inside one Apply step.
 * QueryOrderQueue posts through a QueryRun and builds both sides before touching the window. It
 * then writes the raw reply and the sides under the run's display ticket.
 */
#include "queries/order_queue.h"

#include "queries/query_run.h"
#include "text/text.h"

namespace tenlevel {
namespace {

constexpr Colour kSmallEntry = Rgb(0, 0, 0);
constexpr Colour kMediumEntry = Rgb(144, 0, 255);
constexpr Colour kLargeEntry = Rgb(255, 0, 0);
constexpr size_t kEntriesPerLine = 10;
constexpr size_t kHeaderFields = 3;

// Fields 0 to 2 make the caption, so a section of fewer than three fields yields no side. The
// reserve allows for every entry plus one break per ten.
std::optional<QueueSide> SideOf(const std::vector<std::string_view>& fields) {
  if (fields.size() < kHeaderFields) return std::nullopt;
  QueueSide side;
  side.caption = "   价格：" + std::string(fields[0]) + "       " + std::string(fields[1]) +
                 "       " + std::string(fields[2]);
  size_t entries = fields.size() - kHeaderFields;
  side.insertions.reserve(entries + entries / kEntriesPerLine);
  for (size_t k = 0; k < entries; ++k) {
    // The break goes before entries 10, 20, ... (0-based), so 25 entries get two breaks. Because
    // the check runs only before an entry, a line never ends with a break.
    if (k > 0 && k % kEntriesPerLine == 0) side.insertions.push_back(RichInsertion{"\r\n", {}});
    QueueEntry entry = QueueEntryFor(fields[kHeaderFields + k]);
    side.insertions.push_back(RichInsertion{std::move(entry.text), entry.colour});
  }
  return side;
}

void ShowSide(WindowOps& w, const std::optional<QueueSide>& side, Control label, Control box) {
  if (!side) return;
  w.SetControlText(label, side->caption);
  if (!side->insertions.empty()) w.RichInsertRuns(box, side->insertions);
}

}  // namespace

QueueEntry QueueEntryFor(std::string_view volume) {
  // Lots are shares / 100; a volume fits an int, so the lots rounded to 2 decimals are exactly the
  // hundredths `shares`, and their whole part rounds half away from zero in integers.
  const long long shares = TextToInt(volume);
  // The width counts the digits of the rounded whole lots. For example, "12350" gives
  // (12350+50)/100 = 124, three characters, violet; "-149" gives 1, and the minus makes two,
  // black.
  const long long wholeLots = ((shares < 0 ? -shares : shares) + 50) / 100;
  // The minus counts only when the rounded whole is non-zero: "-40" rounds to 0 lots, width 1.
  size_t wholeWidth = shares < 0 && wholeLots > 0 ? 2 : 1;  // the sign and the first digit
  for (long long rest = wholeLots / 10; rest > 0; rest /= 10) ++wholeWidth;
  const Colour colour = wholeWidth <= 2   ? kSmallEntry
                        : wholeWidth == 3 ? kMediumEntry
                                          : kLargeEntry;
  return QueueEntry{HundredthsToText(shares), colour};
}

OrderQueue OrderQueueSides(const FieldLists& sections) {
  // A reply of fewer than two sections leaves both sides absent.
  if (sections.size() < 2) return {};
  return OrderQueue{SideOf(sections[0]), SideOf(sections[1])};
}

void ShowOrderQueue(WindowOps& window, const OrderQueue& queue) {
  window.Apply([&](WindowOps& w) {
    // Both boxes are emptied first, so an absent side shows an empty box while its label keeps the
    // earlier caption.
    w.SetControlText(Control::超级编辑框_卖一五十, "");
    w.SetControlText(Control::超级编辑框_买一五十, "");
    ShowSide(w, queue.bid, Control::标签_买一, Control::超级编辑框_买一五十);
    ShowSide(w, queue.ask, Control::标签_卖一, Control::超级编辑框_卖一五十);
  });
}

OrderQueue OrderQueueSides(std::string_view reply) {
  return OrderQueueSides(ReadOrderQueue(reply));
}

void FillOrderQueue(WindowOps& window, std::string_view reply) {
  ShowOrderQueue(window, OrderQueueSides(reply));
}

QueryReport QueryOrderQueue(WindowOps& window, const Settings& settings) {
  QueryRun run(window, View::kOrderQueue);
  const std::string& reply = run.Post(settings, {{"wt", run.Code()}});
  const OrderQueue queue = OrderQueueSides(ReadOrderQueue(reply));
  window.ApplyDisplay(run.Ticket(), [&](WindowOps& w) {
    w.SetControlText(Control::编辑框1, reply);
    ShowOrderQueue(w, queue);
  });
  // The query counts as shown when at least one side could be read.
  return run.Finish(queue.bid.has_value() || queue.ask.has_value());
}

}  // namespace tenlevel
