#pragma once
// The rows of the two tick lists (real-time and paged): what a tick record's fields turn into, and
// the fill that shows the rows one by one as their quote lookups return, or all at once when the
// last one has.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quote/public_quote.h"
#include "replies/tick_replies.h"
#include "settings/settings.h"
#include "web/request_session.h"
#include "window/row_colours.h"
#include "window/window_ops.h"

namespace tenlevel {

// A trade's size class, decided on its size figure.
enum class SizeClass { kSmall, kMedium, kLarge, kHuge };

// < 40000 small, up to 200000 medium, below 1000000 large, else huge. Pure.
SizeClass SizeClassOf(int sizeFigure);
// The class text shown in a row (GBK). Pure.
std::string SizeClassText(SizeClass size);
// The colours a row of the class is drawn in; nullopt for small trades (the list's own colours).
std::optional<RowColours> SizeClassColours(SizeClass size);

// Volume in shares to whole lots (÷ 100, rounded half away from zero). Pure.
double LotsOf(float volume);
// The amount text: price × whole lots × 100, rounded; five characters or more are shown in units
// of ten thousand with two decimals and "万" ("12.35万"). Pure.
std::string AmountText(float price, double lots);

// The fields of one tick record by meaning. A field the record is too short to hold is empty;
// the direction flag is nullopt then, because an absent flag is not a sell.
struct TickFields {
  std::string_view time;
  std::string_view price;
  std::string_view volume;
  std::string_view sizeFigure;
  std::optional<std::string_view> direction;
};

// Reads a record's fields ("|"-split): real-time records hold time, price, volume and size figure
// at 1-based positions 2-5 and the direction at 8; a paged record has `shift` = 1 more field in
// front. Never reads past the end. Pure.
TickFields TickFieldsOf(std::span<const std::string_view> fields, int shift);

// Columns 1-6 of a row (time, price, change, lots, amount, direction) and its colours.
struct TickRow {
  std::array<std::string, 6> cells;
  std::optional<RowColours> colours;
};

// Builds a row: the time up to its first "." (no "." gives ""), the price as received, the change
// text, lots, amount text and "买入(" / "卖出(" + class + ")" (empty when the record has no
// direction flag; only the exact flag "2" is a buy). Pure.
TickRow BuildTickRow(const TickFields& fields, std::string_view changeText);

// Appends `row` to `list` numbered by its position (index + 1), with its cells and colours, then
// reports `done` of `total` records through (a row-by-row fill). Direct operations: call inside one
// window step.
void AddTickRow(WindowOps& window, Control list, const TickRow& row, int done, int total);

// Empties `list` and appends `rows` as AddTickRow does, ending the fill's progress display.
// Direct operations: call inside one window step, so the list goes from its old rows to the new
// ones without a frame between them.
void ReplaceTickRows(WindowOps& window, Control list, const std::vector<TickRow>& rows);

// Where a tick fill's rows get their quotes: the public quote endpoint (EndpointQuotes), or an
// answerer of a program's own that must not wait on a network (the fuzz programs).
class RowQuotes {
 public:
  virtual ~RowQuotes() = default;
  // One row's lookup, with PublicQuoteLookup's contract: may rewrite `code`; writes only the
  // outputs asked for that are usable; false when no usable quote line came back.
  virtual bool Lookup(std::string& code, const QuoteOutputs& outputs) = 0;
};

// The public quote endpoint of `settings` (kept by reference): PublicQuoteLookup, every lookup on
// one shared connection. For one fill at a time.
class EndpointQuotes final : public RowQuotes {
 public:
  explicit EndpointQuotes(const Settings& settings) : settings_(settings) {}
  bool Lookup(std::string& code, const QuoteOutputs& outputs) override;

 private:
  const Settings& settings_;
  RequestSession session_;
};

// Fills `list` with one row per record of at least `minFields` fields (fields read as TickFieldsOf
// reads them with `shift`), in reply order. Each row costs one lookup of `code` in `quotes` (which
// may rewrite it, and the next lookup then gets the rewritten code), made in sequence; nothing is
// kept between fills. A failed lookup keeps the previous row's change text. Pumps window events
// after every record. The fill stops as soon as a newer display of the ticket's view has begun, the
// window closes or the worker is asked to stop.
//
// kRowByRow: each row (insert, cells, colours, progress) is one PostDisplay step under `ticket`, so
// rows appear as they are built and the fill never waits for the window. kWhole: the list is left
// as it is while the rows are built, with only the progress posted; once the last record is through
// ReplaceTickRows shows them (and `alongside`, if set, makes its edits) in one step; a fill that
// stops first changes no row. Returns the number of rows handed to the window (kRowByRow: a newer
// display may still drop those it has not run yet; kWhole: -1 when the fill stopped before its
// rows were shown).
// Blocking; call from a worker.
int FillTickRows(WindowOps& window, const DisplayTicket& ticket, Control list,
                 const TickRecords& records, size_t minFields, int shift, std::string& code,
                 RowQuotes& quotes, ListFill fill,
                 const std::function<void(WindowOps&)>& alongside = {});

}  // namespace tenlevel
