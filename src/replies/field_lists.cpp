// Two-level splitting of list replies.

#include "replies/field_lists.h"

#include "text/text.h"

namespace tenlevel {

FieldLists ReadFieldLists(std::string_view text, std::string_view outer, std::string_view inner) {
  const std::vector<std::string_view> items = SplitViews(text, outer);
  FieldLists lists(items.size());
  // Each list is split into one reused vector and copied out at its size: one allocation a list.
  std::vector<std::string_view> fields;
  for (size_t i = 0; i < items.size(); ++i) {
    SplitViewsInto(items[i], inner, fields);
    lists[i].assign(fields.begin(), fields.end());
  }
  return lists;
}

}  // namespace tenlevel
