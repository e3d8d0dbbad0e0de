#pragma once
// ClickHouse's TabSeparated format, as the ClickHouse store writes and reads it: one row a line,
// fields split by tabs, a backslash escaping the bytes that would end a field or a row, "\N" for
// NULL. Any bytes (GBK text, a zstd frame) go through it unchanged.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tenlevel::record {

// Appends `value` to `out` escaped: backslash, tab, newline, carriage return, NUL, backspace and
// form feed as their backslash forms; every other byte as it is. Pure.
void AppendTsvField(std::string& out, std::string_view value);

// One field as read back: nullopt for "\N".
using TsvField = std::optional<std::string>;

// The fields of one row (without its newline), unescaped. nullopt when a backslash ends the row or
// escapes a byte ClickHouse never escapes. Pure.
std::optional<std::vector<TsvField>> ReadTsvRow(std::string_view line);

}  // namespace tenlevel::record
