/*
 * Reads a UTF-8 code file into GBK lines under a byte cap, reporting failure through `error`
 * rather than by throwing.
 */
#include "cli/code_file.h"

#include <fstream>

#include "text/gbk.h"
#include "text/text.h"

namespace tenlevel {

std::optional<std::vector<std::string>> ReadCodeFileLines(const std::string& path,
                                                          std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  // Reading one byte past the cap tells an oversized file apart from one of exactly 1 MiB without
  // reading the rest of it.
  std::string bytes(kMaxCodeFileBytes + 1, '\0');
  file.read(bytes.data(), kMaxCodeFileBytes + 1);
  bytes.resize(static_cast<size_t>(file.gcount()));
  if (bytes.size() > kMaxCodeFileBytes) {
    error = path + " is larger than 1 MiB";
    return std::nullopt;
  }
  std::vector<std::string> lines;
  for (std::string_view line : SplitViews(bytes, "\n")) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(Utf8ToGbk(line));
  }
  return lines;
}

}  // namespace tenlevel
