#include "replies/tick_replies.h"

#include "text/text.h"

namespace tenlevel {
namespace {

constexpr std::string_view kBar = "|";

void AppendRecords(const TickRecords& records, char separator, std::string& out) {
  for (size_t i = 0; i < records.Size(); ++i) {
    if (i > 0) out.push_back(separator);
    bool first = true;
    for (std::string_view field : records.Fields(i)) {
      if (!first) out += kBar;
      first = false;
      out += field;
    }
    if (records.EndsInBar(i)) out += kBar;
  }
  if (records.EndsInSeparator()) out.push_back(separator);
}

// The length of the text AppendRecords writes, so that the writers allocate once.
size_t RecordsLength(const TickRecords& records) {
  size_t length = records.Size() + (records.EndsInSeparator() ? 1 : 0);
  for (size_t i = 0; i < records.Size(); ++i) {
    for (std::string_view field : records.Fields(i)) length += field.size() + 1;
    length += records.EndsInBar(i) ? 1 : 0;
  }
  return length;
}

}  // namespace

TickRecords TickRecords::Cut(std::string_view reply, char separator) {
  TickRecords records;
  size_t recordStart = 0;
  size_t fieldStart = 0;
  size_t firstField = 0;  // the index of the current record's first field
  // Ends the record from recordStart to `end`: its last field unless it ends in a bar or is empty.
  const auto endRecord = [&](size_t end) {
    bool endsInBar = false;
    if (fieldStart < end) {
      records.fields_.push_back(reply.substr(fieldStart, end - fieldStart));
    } else {
      endsInBar = recordStart < end;
    }
    records.records_.push_back({firstField, records.fields_.size() - firstField, endsInBar});
    firstField = records.fields_.size();
  };
  // One pass cuts both ways: records and fields start on character boundaries, so the cut is the
  // one SplitViews gives of the reply and then of each record.
  for (size_t i = 0; i < reply.size();) {
    const char c = reply[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      i += 2;  // a double-byte character, whose second byte separates nothing
      continue;
    }
    if (c == '|') {
      records.fields_.push_back(reply.substr(fieldStart, i - fieldStart));
      fieldStart = i + 1;
    } else if (c == separator) {
      endRecord(i);
      recordStart = fieldStart = i + 1;
    }
    ++i;
  }
  if (recordStart < reply.size()) {
    endRecord(reply.size());
  } else {
    records.endsInSeparator_ = !reply.empty();
  }
  return records;
}

void TickRecords::Add(std::span<const std::string_view> fields, bool endsInBar) {
  records_.push_back({fields_.size(), fields.size(), endsInBar});
  fields_.insert(fields_.end(), fields.begin(), fields.end());
}

RealTimeTicks ReadRealTimeTicks(std::string_view reply) {
  RealTimeTicks ticks;
  if (Find(reply, ",") < 0 && Find(reply, kBar) < 0) {
    ticks.text = reply;
  } else {
    ticks.records = TickRecords::Cut(reply, ',');
  }
  return ticks;
}

PagedTicks ReadPagedTicks(std::string_view reply) {
  PagedTicks page;
  const int header = Find(reply, "^^");
  if (header > 0) page.pageCount = reply.substr(0, static_cast<size_t>(header - 1));
  if (Find(reply, "/") < 0) {
    page.text = header > 0 ? reply.substr(static_cast<size_t>(header + 1)) : reply;
  } else {
    page.records = TickRecords::Cut(reply, '/');
  }
  return page;
}

std::string WriteRealTimeTicks(const RealTimeTicks& ticks) {
  if (ticks.records.Empty()) return std::string(ticks.text);
  std::string out;
  out.reserve(RecordsLength(ticks.records));
  AppendRecords(ticks.records, ',', out);
  return out;
}

std::string WritePagedTicks(const PagedTicks& page) {
  std::string out;
  if (!page.records.Empty()) {
    out.reserve(RecordsLength(page.records));
    AppendRecords(page.records, '/', out);
    return out;
  }
  if (page.pageCount) {
    out.reserve(page.pageCount->size() + 2 + page.text.size());
    out += *page.pageCount;
    out += "^^";
  }
  out += page.text;
  return out;
}

}  // namespace tenlevel
