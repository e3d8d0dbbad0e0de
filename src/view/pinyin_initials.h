#pragma once
// Pinyin initials of GBK text, for finding a stock by the first letters of its name's readings
// ("cckj" finds 澄川科技). The table behind them is generated at build time from the Unihan
// readings of Debian's unicode-data package (tools/pinyin_initials_gen.cpp). All functions are pure
// and thread-safe.

#include <cstdint>
#include <string_view>

namespace tenlevel {

// The initial letters of the Mandarin readings of the GBK double-byte character (lead, trail), as
// bits: bit 0 for a, bit 25 for z. A polyphonic character has a bit for each of its readings'
// initials (行: h and x). 0 for a character without readings (punctuation, symbols, unassigned
// codes) and for bytes that are no double-byte character.
uint32_t PinyinInitialsOf(unsigned char lead, unsigned char trail);

// True when `typed` occurs in `name` (both GBK) read by initials: the characters of `typed` match
// characters of `name` that stand next to each other, one for one. An ASCII letter of `typed`
// matches the same letter in either case and a double-byte character with a reading that begins
// with it; any other character matches only itself (a character without readings included). An
// empty `typed` matches nothing.
bool MatchesPinyinInitials(std::string_view name, std::string_view typed);

}  // namespace tenlevel
