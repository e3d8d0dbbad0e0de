#pragma once
// The two tick replies of the data service, cut into their records and fields exactly as sent, and
// written back from those parts.
//
// Real-time ticks (the reply to "&zb="): records are separated by ",", the fields of a record by
// "|". A reply without "," is one record when it holds a "|", and holds no record otherwise.
//
// Tick page (the reply to "&zb=...&page="): the page count is the text before the first "^^". The
// whole reply, header included, is cut at "/" into records, so the first record begins with the
// header; the fields of a record are separated by "|". A reply without "/" holds no record.
//
// Every cut follows SplitViews (text/text.h): an empty text has no parts, adjacent separators give
// an empty part, a separator at the very end adds no part, and a separator byte is never matched
// inside a double-byte character. A separator the cut leaves out (at the end of the reply or of a
// record) is kept as a flag, so that writing a model read from a reply gives that reply back byte
// for byte. Field counts, numbers and which records to drop are each consumer's own business.
//
// The readers are pure: they allocate the model's lists and copy no text, since the model's texts
// are views into the reply, which must outlive the model. The writers are pure. All are
// thread-safe.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tenlevel {

// The records of a tick reply in reply order, each a run of "|"-fields.
class TickRecords {
 public:
  size_t Size() const { return records_.size(); }
  bool Empty() const { return records_.empty(); }
  // The fields of record `index` (< Size()) as sent; none for an empty record.
  std::span<const std::string_view> Fields(size_t index) const {
    const Record& record = records_[index];
    return std::span<const std::string_view>(fields_).subspan(record.first, record.count);
  }
  // True when record `index` ends in a "|", which adds no field.
  bool EndsInBar(size_t index) const { return records_[index].endsInBar; }
  // True when the last record is followed by a record separator, which adds no record.
  bool EndsInSeparator() const { return endsInSeparator_; }

  // Appends a record of `fields`, which the model keeps as views.
  void Add(std::span<const std::string_view> fields, bool endsInBar);
  // Cuts `reply` at the single-byte `separator` into records and each record at "|" into fields,
  // as SplitViews cuts (see above). The records are views into `reply`. Pure.
  static TickRecords Cut(std::string_view reply, char separator);
  void SetEndsInSeparator(bool endsInSeparator) { endsInSeparator_ = endsInSeparator; }

  // Equal when both hold the same records with the same texts and separators.
  bool operator==(const TickRecords&) const = default;

 private:
  struct Record {
    size_t first = 0;  // index of the record's first field in fields_
    size_t count = 0;
    bool endsInBar = false;
    bool operator==(const Record&) const = default;
  };
  std::vector<std::string_view> fields_;  // every record's fields, one record after another
  std::vector<Record> records_;
  bool endsInSeparator_ = false;
};

// A real-time tick reply.
struct RealTimeTicks {
  // The ","-separated records; none when the reply holds neither "," nor "|".
  TickRecords records;
  // The whole reply when it holds no record (a failure text of the service, or empty); else empty.
  std::string_view text;

  // True when the reply holds no "," and is therefore one record (the displays ask more of it).
  bool OneRecord() const { return records.Size() == 1 && !records.EndsInSeparator(); }
  bool operator==(const RealTimeTicks&) const = default;
};

// A tick page reply.
struct PagedTicks {
  // The text before the first "^^"; nullopt when the reply holds no "^^". In a reply with records
  // it is also the start of the first record.
  std::optional<std::string_view> pageCount;
  // The "/"-separated records of the whole reply; none when the reply holds no "/".
  TickRecords records;
  // When the reply holds no record: the text after the page count's "^^" (the whole reply when
  // there is no "^^"); else empty.
  std::string_view text;

  bool operator==(const PagedTicks&) const = default;
};

// Cuts a real-time tick reply into its records and fields. Never fails: any text is some reply.
RealTimeTicks ReadRealTimeTicks(std::string_view reply);
// Cuts a tick page reply into its page count, records and fields. Never fails.
PagedTicks ReadPagedTicks(std::string_view reply);

// The reply text of `ticks`: its records joined by "," (each record's fields by "|", with the
// separators the model says end them), or its text when it has no record.
// WriteRealTimeTicks(ReadRealTimeTicks(r)) == r for every r.
std::string WriteRealTimeTicks(const RealTimeTicks& ticks);
// The reply text of `page`: its records joined by "/" (the page count is the start of the first
// record then), or the page count, "^^" and its text when it has no record; without a page count,
// the text alone. WritePagedTicks(ReadPagedTicks(r)) == r for every r.
std::string WritePagedTicks(const PagedTicks& page);

}  // namespace tenlevel
