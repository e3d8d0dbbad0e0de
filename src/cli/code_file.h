#pragma once
// Code files for the commands that take --codes FILE: UTF-8 text, one code a line.

#include <optional>
#include <string>
#include <vector>

namespace tenlevel {

// The largest code file read.
inline constexpr size_t kMaxCodeFileBytes = 1 << 20;

// The lines of the file at `path` (UTF-8), each converted to GBK with a final CR dropped; a final
// line feed adds no empty line. nullopt with `error` set ("cannot read PATH", "PATH is larger than
// 1 MiB") when the file cannot be read or is larger than kMaxCodeFileBytes. Reads at most
// kMaxCodeFileBytes + 1 bytes, whatever the file's size. Thread-safe.
std::optional<std::vector<std::string>> ReadCodeFileLines(const std::string& path,
                                                          std::string& error);

}  // namespace tenlevel
