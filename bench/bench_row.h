#pragma once
// What every benchmark program hands to scripts/bench: one line per figure,
//   ROW<TAB>figure<TAB>ours<TAB>floor<TAB>ratio<TAB>goal<TAB>verdict
// which the script gathers into its table. Plain ASCII, so programs built with either character set
// can include it.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tenlevel {

// Prints one table row. `ours` and `floor` carry their unit ("812 us"); `met` decides the verdict.
inline void PrintRow(const std::string& figure, const std::string& ours, const std::string& floor,
                     double ratio, const std::string& goal, bool met) {
  std::printf("ROW\t%s\t%s\t%s\t%.2f\t%s\t%s\n", figure.c_str(), ours.c_str(), floor.c_str(), ratio,
              goal.c_str(), met ? "met" : "MISSED");
  std::fflush(stdout);
}

// The median of `values` (0 for none).
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// `value` with `digits` decimals and a unit: Quantity(812.4, "us") is "812 us".
inline std::string Quantity(double value, const char* unit, int digits = 0) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", digits, value, unit);
  return text;
}

}  // namespace tenlevel
