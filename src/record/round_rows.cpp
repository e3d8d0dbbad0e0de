/*
 * Builds, for one round, the TabSeparated text of each table's rows, so they can be sent without
 * rereading the local queue. Every Add call appends its fields, each followed by a tab, to its
 * table's buffer, and EndRow closes the row with the recorder's identity and a newline and counts
 * it. Clock samples are kept per day as the round's minimum, and End writes only those below what
 * earlier rounds queued. A round runs as Clear, the Add calls, End, then Queued once its rows are
 * committed.
 */
#include "record/round_rows.h"

#include <charconv>

#include "record/tab_separated.h"
#include "text/gbk.h"

namespace tenlevel::record {
namespace {

// Indices into rows_ and counts_, in kRoundTables order; the rounds table is kRoundsTable (4).
constexpr size_t kTrades = 0;
constexpr size_t kBooks = 1;
constexpr size_t kReplies = 2;
constexpr size_t kClockOffsets = 3;

void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  // The widest int64_t is 20 characters with its sign, so 24 bytes always suffice.
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
  out += '\t';
}

// The digits of `text` from `at`, `count` of them, as a number; a byte that is no digit counts 0.
int64_t Digits(std::string_view text, size_t at, size_t count) {
  // Positions past the end read as '0', so a short stamp yields a smaller number rather than
  // failing.
  int64_t value = 0;
  for (size_t i = at; i < at + count; ++i) {
    const char c = i < text.size() ? text[i] : '0';
    value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
  }
  return value;
}

// "YYYY-MM-DD HH:MM:SS.fff" as two fields: the day, and the milliseconds since its midnight.
void AppendStamp(std::string& out, std::string_view stamp) {
  // The first ten bytes are the day as text. For "2026-12-14 09:30:05.250", the second field is
  // 9*3600000 + 30*60000 + 5*1000 + 250 = 34205250.
  AppendTsvField(out, stamp.substr(0, 10));
  out += '\t';
  AppendNumber(out, Digits(stamp, 11, 2) * 3600000 + Digits(stamp, 14, 2) * 60000 +
                        Digits(stamp, 17, 2) * 1000 + Digits(stamp, 20, 3));
}

void AppendText(std::string& out, std::string_view text) {
  AppendTsvField(out, text);
  out += '\t';
}

}  // namespace

RoundRows::RoundRows(std::string_view identity) {
  // Escaped once here, so each row only copies it.
  AppendTsvField(rowEnd_, identity);
  rowEnd_ += '\n';
}

void RoundRows::Clear() {
  // sentOffsets_ and the cached code and day survive, since they span rounds.
  for (std::string& rows : rows_) rows.clear();
  counts_.fill(0);
  roundOffsets_.clear();
  endedOffsets_.clear();
}

void RoundRows::EndRow(size_t table) {
  rows_[table] += rowEnd_;
  ++counts_[table];
}

void RoundRows::AddTrade(std::string_view code, std::string_view day, const TradeRow& row) {
  // The cached code and day fields are rebuilt only when the code or day changes; the empty check
  // covers the first trade.
  if (placeFields_.empty() || placeCode_ != code || placeDay_ != day) {
    placeCode_ = code;
    placeDay_ = day;
    placeFields_.clear();
    AppendText(placeFields_, code);
    AppendText(placeFields_, day);
  }
  std::string& out = rows_[kTrades];
  out += placeFields_;
  // The numbers into a buffer of their own, appended at once.
  char numbers[8 * 21];
  // Eight values, each at most 20 characters plus a tab, fill at most 168 bytes, which is this
  // buffer's size.
  char* end = numbers;
  for (int64_t value : {int64_t{row.timeMs}, row.field1, row.price, row.volume, row.sizeFigure,
                        row.field6, row.field7, row.direction}) {
    end = std::to_chars(end, numbers + sizeof numbers, value).ptr;
    *end++ = '\t';
  }
  out.append(numbers, end);
  EndRow(kTrades);
}

void RoundRows::AddBook(std::string_view code, std::string_view receivedAt,
                        std::string_view quoteTime, std::string_view day,
                        const BookFigures& figures) {
  std::string& out = rows_[kBooks];
  AppendText(out, code);
  AppendStamp(out, receivedAt);
  if (quoteTime.empty()) {
    // \N is TabSeparated's NULL.
    out += "\\N\t";
  } else {
    AppendText(out, quoteTime);
  }
  AppendText(out, day);
  // The figures in the books table's column order: the name as UTF-8, then the integers.
  AppendText(out, GbkToUtf8(figures.name));
  AppendNumber(out, figures.priceDecimals);
  for (int64_t value :
       {figures.prevClose, figures.field3, figures.field4, figures.field5, figures.price,
        figures.limitUp, figures.limitDown, figures.trade.price, figures.trade.volume}) {
    AppendNumber(out, value);
  }
  for (const auto* side : {&figures.bids, &figures.asks}) {
    for (const BookLevelFigures& level : *side) {
      AppendNumber(out, level.price);
      AppendNumber(out, level.volume);
    }
  }
  EndRow(kBooks);
}

void RoundRows::AddReply(std::string_view code, std::string_view query, int page,
                         std::string_view receivedAt, std::string_view storedBody) {
  std::string& out = rows_[kReplies];
  AppendText(out, code);
  AppendText(out, query);
  // A page of zero or below is written as 0.
  AppendNumber(out, page > 0 ? page : 0);
  AppendStamp(out, receivedAt);
  AppendText(out, storedBody);
  EndRow(kReplies);
}

void RoundRows::AddClockSample(std::string_view receivedDay, int64_t offsetMs) {
  auto [entry, added] = roundOffsets_.try_emplace(std::string(receivedDay), offsetMs);
  // Keeps the smallest offset of the day seen this round.
  if (!added && offsetMs < entry->second) entry->second = offsetMs;
}

void RoundRows::End(int64_t round, const RoundRow& row) {
  for (const auto& [day, offset] : roundOffsets_) {
    const auto sent = sentOffsets_.find(day);
    // An offset already queued at or below this one is not sent again.
    if (sent != sentOffsets_.end() && sent->second <= offset) continue;  // nothing new
    std::string& out = rows_[kClockOffsets];
    AppendText(out, day);
    AppendNumber(out, offset);
    EndRow(kClockOffsets);
    // It is held here until Queued. If the round is not committed, Clear drops it, and a later
    // round's sample for that day can still send it.
    endedOffsets_[day] = offset;
  }
  std::string& out = rows_[kRoundsTable];
  AppendNumber(out, round);
  AppendStamp(out, row.startedAt);
  AppendStamp(out, row.finishedAt);
  for (int64_t value : {int64_t{row.codes}, int64_t{row.trades}, int64_t{row.failures}}) {
    AppendNumber(out, value);
  }
  EndRow(kRoundsTable);
}

void RoundRows::Queued() {
  // Only after the commit do these count as sent, so later rounds skip offsets that are not
  // smaller.
  for (const auto& [day, offset] : endedOffsets_) sentOffsets_[day] = offset;
  endedOffsets_.clear();
}

}  // namespace tenlevel::record
