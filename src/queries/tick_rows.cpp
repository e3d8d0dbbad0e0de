/*
 * Turns tick records into list rows and shows them. BuildRows walks the records in order, making
 * one quote lookup per long-enough record and handing each built row to a callback. FillRowByRow
 * posts each row to the window as it comes. FillWhole collects the rows and swaps in the whole
 * list in one display step at the end. Both stop once the worker is asked to stop or the ticket is
 * no longer current, and FillTickRows chooses between them by ListFill.
 */
#include "queries/tick_rows.h"

#include "runtime/pacing.h"
#include "runtime/worker_context.h"
#include "text/text.h"

namespace tenlevel {
namespace {

constexpr Colour kRowBackground = Rgb(255, 255, 255);

// Field `position` (1-based) of `fields`, or "" when the record is too short.
std::string_view FieldAt(std::span<const std::string_view> fields, size_t position) {
  // Positions are 1-based: position 3 reads fields[2], and a position past the end gives an empty
  // view.
  return position <= fields.size() ? fields[position - 1] : std::string_view();
}

}  // namespace

// The bounds are uneven: 200000 is still medium and 200001 large; 999999 is large and 1000000
// huge.
SizeClass SizeClassOf(int sizeFigure) {
  if (sizeFigure < 40000) return SizeClass::kSmall;
  if (sizeFigure <= 200000) return SizeClass::kMedium;
  if (sizeFigure < 1000000) return SizeClass::kLarge;
  return SizeClass::kHuge;
}

std::string SizeClassText(SizeClass size) {
  switch (size) {
    case SizeClass::kSmall:
      return "小";
    case SizeClass::kMedium:
      return "中";
    case SizeClass::kLarge:
      return "大";
    case SizeClass::kHuge:
      return "特大";
  }
  return "";
}

std::optional<RowColours> SizeClassColours(SizeClass size) {
  switch (size) {
    case SizeClass::kSmall:
      return std::nullopt;
    case SizeClass::kMedium:
      return RowColours{Rgb(0, 128, 0), kRowBackground};
    case SizeClass::kLarge:
      return RowColours{Rgb(144, 0, 255), kRowBackground};
    case SizeClass::kHuge:
      return RowColours{Rgb(255, 0, 0), kRowBackground};
  }
  return std::nullopt;
}

double LotsOf(float volume) { return RoundTo(static_cast<double>(volume) / 100); }

std::string AmountText(float price, double lots) {
  // This is price × lots × 100. For a price of 10.5 and 3 lots it gives 3150, four characters,
  // which is returned as it is.
  std::string amount = NumberToText(RoundTo(static_cast<double>(price) * lots * 100));
  if (amount.size() < 5) return amount;
  // The rounded text is read back and divided, so an amount of 123456 becomes 12.35 followed by 万.
  return NumberToText(RoundTo(static_cast<double>(TextToFloat(amount)) / 10000, 2)) + "万";
}

TickFields TickFieldsOf(std::span<const std::string_view> fields, int shift) {
  // A negative shift is treated as 0.
  const size_t s = shift > 0 ? static_cast<size_t>(shift) : 0;
  TickFields f;
  f.time = FieldAt(fields, 2 + s);
  f.price = FieldAt(fields, 3 + s);
  f.volume = FieldAt(fields, 4 + s);
  f.sizeFigure = FieldAt(fields, 5 + s);
  // Needs 8 + shift fields. A seven-field real-time record therefore gets no direction, rather
  // than an empty one that BuildTickRow would show as a sell.
  if (8 + s <= fields.size()) f.direction = fields[7 + s];
  return f;
}

TickRow BuildTickRow(const TickFields& fields, std::string_view changeText) {
  const double lots = LotsOf(TextToFloat(fields.volume));
  const SizeClass size = SizeClassOf(TextToInt(fields.sizeFigure));
  TickRow row;
  row.cells[0] = TextBefore(fields.time, ".");
  row.cells[1] = fields.price;
  row.cells[2] = changeText;
  row.cells[3] = NumberToText(lots);
  row.cells[4] = AmountText(TextToFloat(fields.price), lots);
  // Any flag other than the exact "2" shows as a sell; the class text follows in brackets.
  if (fields.direction) {
    row.cells[5] = (*fields.direction == "2" ? "买入(" : "卖出(") + SizeClassText(size) + ")";
  }
  row.colours = SizeClassColours(size);
  return row;
}

namespace {

// Appends `row` to `list`, numbered by its position, with its cells and colours.
void InsertTickRow(WindowOps& window, Control list, const TickRow& row) {
  // A negative index means no row was inserted, so nothing else is written. Column 0 holds the
  // 1-based row number, and the cells go into columns 1 to 6.
  int r = window.ListInsertRow(list);
  if (r < 0) return;
  window.ListSetCell(list, r, 0, IntToText(r + 1));
  for (size_t c = 0; c < row.cells.size(); ++c) {
    window.ListSetCell(list, r, static_cast<int>(c) + 1, row.cells[c]);
  }
  if (row.colours) window.ListSetRowColour(list, r, row.colours->text, row.colours->background);
}

}  // namespace

void AddTickRow(WindowOps& window, Control list, const TickRow& row, int done, int total) {
  InsertTickRow(window, list, row);
  window.ReportProgress(list, done, total, ListFill::kRowByRow);
}

void ReplaceTickRows(WindowOps& window, Control list, const std::vector<TickRow>& rows) {
  window.ListClear(list);  // also ends the progress display
  for (const TickRow& row : rows) InsertTickRow(window, list, row);
}

bool EndpointQuotes::Lookup(std::string& code, const QuoteOutputs& outputs) {
  // The same session_ is passed to every lookup, so all of one fill's lookups share a connection.
  return PublicQuoteLookup(code, outputs, settings_, &session_);
}

namespace {

// The lookups of one fill, in sequence: calls `shown` with each built row and the number of
// records through; false (and nothing more) once the fill must stop or `shown` refuses the row.
template <typename Shown>
bool BuildRows(WindowOps& window, const DisplayTicket& ticket, const TickRecords& records,
               size_t minFields, int shift, std::string& code, RowQuotes& quotes, Shown shown) {
  // change lives across the whole loop. A lookup that writes nothing leaves the last written text,
  // so the new row repeats it; before any lookup has written, it is empty.
  std::string change;  // a failed lookup leaves it as the previous row had it
  QuoteOutputs outputs;
  outputs.changeText = &change;
  const int total = static_cast<int>(records.Size());
  for (int i = 0; i < total; ++i) {
    // Checked before each record, so a superseded or stopped fill makes no further lookup.
    if (StopRequested() || !window.IsCurrent(ticket)) return false;
    const std::span<const std::string_view> fields = records.Fields(static_cast<size_t>(i));
    // Shorter records cost no lookup and make no row. The done count passed on is the record's
    // 1-based position, so skipped records still count toward progress.
    if (fields.size() >= minFields) {
      quotes.Lookup(code, outputs);
      if (!shown(BuildTickRow(TickFieldsOf(fields, shift), change), i + 1)) return false;
    }
    // Events are pumped after every record, skipped ones included.
    PumpEvents();
  }
  // Checked again at the end, so a stop during the last record is not taken as a completed fill.
  return !StopRequested() && window.IsCurrent(ticket);
}

int FillRowByRow(WindowOps& window, const DisplayTicket& ticket, Control list,
                 const TickRecords& records, size_t minFields, int shift, std::string& code,
                 RowQuotes& quotes) {
  const int total = static_cast<int>(records.Size());
  int shown = 0;  // records through when progress was last shown
  int rows = 0;
  BuildRows(window, ticket, records, minFields, shift, code, quotes, [&](TickRow row, int done) {
    // Posted, not waited for: the next lookup starts while the window shows this row.
    bool posted =
        window.PostDisplay(ticket, [list, row = std::move(row), done, total](WindowOps& w) {
          AddTickRow(w, list, row, done, total);
        });
    // A refused post means the ticket's display is no longer current, and returning false ends
    // BuildRows.
    if (!posted) return false;
    shown = done;
    ++rows;
    return true;
  });
  // Skipped records at the end: close the progress display that the last row left open.
  if (shown > 0 && shown < total && !StopRequested() && window.IsCurrent(ticket)) {
    // For example, with 5 records and the last one too short, the last row reports 4 of 5, so this
    // step reports 5 of 5. When no row was posted, no progress display was opened.
    window.ApplyDisplay(
        ticket, [&](WindowOps& w) { w.ReportProgress(list, total, total, ListFill::kRowByRow); });
  }
  return rows;
}

int FillWhole(WindowOps& window, const DisplayTicket& ticket, Control list,
              const TickRecords& records, size_t minFields, int shift, std::string& code,
              RowQuotes& quotes, const std::function<void(WindowOps&)>& alongside) {
  const int total = static_cast<int>(records.Size());
  auto progress = [&](int done) {
    return window.PostDisplay(ticket, [list, done, total](WindowOps& w) {
      w.ReportProgress(list, done, total, ListFill::kWhole);
    });
  };
  // Progress 0 is posted before the first lookup. If even that is refused, no lookup is made and
  // the list stays as it was.
  if (total > 0 && !progress(0)) return -1;
  std::vector<TickRow> rows;
  bool built = BuildRows(window, ticket, records, minFields, shift, code, quotes,
                         [&](TickRow row, int done) {
                           rows.push_back(std::move(row));
                           // The last record posts no progress, since ReplaceTickRows ends the
                           // progress display in the step that shows the rows.
                           return done == total || progress(done);
                         });
  if (!built) return -1;
  // alongside runs before the rows are replaced, in the same step, so its edits and the new rows
  // appear together.
  bool applied = window.ApplyDisplay(ticket, [&](WindowOps& w) {
    if (alongside) alongside(w);
    ReplaceTickRows(w, list, rows);
  });
  return applied ? static_cast<int>(rows.size()) : -1;
}

}  // namespace

int FillTickRows(WindowOps& window, const DisplayTicket& ticket, Control list,
                 const TickRecords& records, size_t minFields, int shift, std::string& code,
                 RowQuotes& quotes, ListFill fill,
                 const std::function<void(WindowOps&)>& alongside) {
  if (fill == ListFill::kWhole)
    return FillWhole(window, ticket, list, records, minFields, shift, code, quotes, alongside);
  // Row by row, alongside gets its own step before the first row. If the ticket is no longer
  // current there, the fill returns 0 without making any lookup.
  if (alongside && !window.ApplyDisplay(ticket, alongside)) return 0;
  return FillRowByRow(window, ticket, list, records, minFields, shift, code, quotes);
}

}  // namespace tenlevel
