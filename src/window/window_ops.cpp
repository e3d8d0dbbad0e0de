/*
 * Holds the window-independent parts of WindowOps: per-view display tickets built on atomic
 * counters, ticket-gated application through Apply, and a default rich-run loop. The free
 * RichAppend fills every omitted format field with a default before calling the window's own
 * RichAppend.
 */
#include "window/window_ops.h"

namespace tenlevel {

DisplayTicket WindowOps::BeginDisplay(View view) {
  auto& latest = latest_[static_cast<int>(view)];
  // fetch_add returns the old count, so the first ticket of a view is 1; after two calls tickets 1
  // and 2 exist and only 2 is current.
  return DisplayTicket{view, latest.fetch_add(1, std::memory_order_acq_rel) + 1};
}

bool WindowOps::IsCurrent(const DisplayTicket& ticket) const {
  return latest_[static_cast<int>(ticket.view)].load(std::memory_order_acquire) == ticket.number;
}

bool WindowOps::ApplyDisplay(const DisplayTicket& ticket,
                             const std::function<void(WindowOps&)>& edits) {
  bool applied = false;
  // The currency check runs inside Apply, on the window thread at the moment of the edit, so a
  // display begun meanwhile still blocks it.
  bool ran = Apply([&](WindowOps& direct) {
    if (!IsCurrent(ticket)) return;
    edits(direct);
    applied = true;
  });
  // False both when Apply did not run (window closing) and when the ticket was stale.
  return ran && applied;
}

bool WindowOps::PostDisplay(const DisplayTicket& ticket, std::function<void(WindowOps&)> edits) {
  // Runs synchronously; windows that queue work override this.
  return ApplyDisplay(ticket, edits);
}

void WindowOps::RichInsertRuns(Control box, const std::vector<RichInsertion>& runs) {
  // Issues each single call separately in order, with no grouping beyond what the calls themselves
  // do.
  for (const RichInsertion& run : runs) {
    if (run.colour)
      RichInsertColoured(box, *run.colour, run.text);
    else
      RichInsert(box, run.text);
  }
}

const std::string& DefaultRichFont() {
  static const std::string font = "宋体";
  return font;
}

void RichAppend(WindowOps& window, Control box, std::optional<Colour> colour,
                std::optional<int> size, std::optional<std::string> font,
                std::optional<int> effects, std::optional<int> offset,
                std::optional<std::string> text) {
  CharFormat format;
  format.colour = colour.value_or(Rgb(0, 0, 255));
  format.size = size.value_or(11);
  // Moves the caller's face name when given; otherwise copies the shared default.
  format.font = font ? std::move(*font) : DefaultRichFont();
  format.effects = effects.value_or(0);
  format.offset = offset.value_or(0);
  window.RichAppend(box, text ? *text : std::string("青石工坊"), format);
}

}  // namespace tenlevel
