#pragma once
// The large tick reply the fill figures use: the service's own records, repeated.

#include <string>
#include <vector>

namespace tenlevel {

// A tick reply of `rows` records (joined by ","), the records of `reply` taken in turn; empty when
// `reply` holds no record.
inline std::string RepeatedTicks(const std::string& reply, int rows) {
  std::vector<std::string> records;
  for (size_t start = 0; start < reply.size();) {
    size_t end = reply.find(',', start);
    if (end == std::string::npos) end = reply.size();
    if (end > start) records.push_back(reply.substr(start, end - start));
    start = end + 1;
  }
  std::string ticks;
  for (int i = 0; i < rows && !records.empty(); ++i) {
    ticks += (i ? "," : "") + records[i % records.size()];
  }
  return ticks;
}

}  // namespace tenlevel
