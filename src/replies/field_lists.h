#pragma once
// Replies that are lists of fields, two separators deep, read exactly as sent:
//
//   order queue  bidPrice|orders|lots|v1|...||||askPrice|orders|lots|v1|...
//                sections at "||||" (the first the best bid, the second the best ask), fields at
//                "|"
//   big orders   time,price,lots,nature|time,price,lots,nature|...
//                records at "|", fields at ","
//
// Both levels follow the split rule: an empty text gives no items, adjacent separators an empty
// item, a separator at the very end no empty last item, and a separator is never matched inside a
// double-byte character. Nothing is converted, counted against a limit or dropped; each consumer
// decides which lists it can use.

#include <string>
#include <string_view>
#include <vector>

namespace tenlevel {

template <typename Text>
using BasicFieldLists = std::vector<std::vector<Text>>;

// Views into the reply they were read from, which must outlive them.
using FieldLists = BasicFieldLists<std::string_view>;

inline constexpr std::string_view kQueueSectionSeparator = "||||";
inline constexpr std::string_view kQueueFieldSeparator = "|";
inline constexpr std::string_view kBigOrderRecordSeparator = "|";
inline constexpr std::string_view kBigOrderFieldSeparator = ",";

// Splits `text` at `outer` into lists and each list at `inner` into fields. Pure; thread-safe.
FieldLists ReadFieldLists(std::string_view text, std::string_view outer, std::string_view inner);

// The order queue's sections, every one of them, each split into its fields.
inline FieldLists ReadOrderQueue(std::string_view reply) {
  return ReadFieldLists(reply, kQueueSectionSeparator, kQueueFieldSeparator);
}

// The big orders' records, each split into its fields.
inline FieldLists ReadBigOrders(std::string_view reply) {
  return ReadFieldLists(reply, kBigOrderRecordSeparator, kBigOrderFieldSeparator);
}

// Joins the fields of each list with `inner` and the lists with `outer`: the inverse of
// ReadFieldLists for lists whose text is free of `outer`, whose fields are free of `inner`, and
// none of which ends in an empty field; the last list must not be empty. Pure.
template <typename Text>
std::string WriteFieldLists(const BasicFieldLists<Text>& lists, std::string_view outer,
                            std::string_view inner) {
  std::string out;
  for (size_t i = 0; i < lists.size(); ++i) {
    if (i > 0) out.append(outer);
    for (size_t j = 0; j < lists[i].size(); ++j) {
      if (j > 0) out.append(inner);
      out.append(lists[i][j]);
    }
  }
  return out;
}

template <typename Text>
std::string WriteOrderQueue(const BasicFieldLists<Text>& sections) {
  return WriteFieldLists(sections, kQueueSectionSeparator, kQueueFieldSeparator);
}

template <typename Text>
std::string WriteBigOrders(const BasicFieldLists<Text>& records) {
  return WriteFieldLists(records, kBigOrderRecordSeparator, kBigOrderFieldSeparator);
}

}  // namespace tenlevel
