/*
 * Looks up pinyin-initial bitmasks for GBK characters and matches typed text against a name by
 * those initials. PinyinInitialsOf indexes a flat generated table by lead and trail byte.
 * MatchesPinyinInitials splits both strings into characters with CharLength and tries each window
 * of the name, comparing character by character through CharMatches.
 */
#include "view/pinyin_initials.h"

#include <vector>

#include "text/text.h"

namespace tenlevel {

// Generated at build time: one entry per GBK double-byte code, lead-major, trail bytes 0x40-0xFE.
extern const uint32_t kGbkInitialMasks[];

namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
// 191 trail values per lead, so lead 0x82 with trail 0x41 lands at index 1 x 191 + 1 = 192.
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool CharMatches(std::string_view nameChar, std::string_view typedChar) {
  // Only a single ASCII letter is matched by initials; anything else must equal the name's
  // character byte for byte.
  if (typedChar.size() == 1 && FoldAscii(typedChar[0]) >= 'a' && FoldAscii(typedChar[0]) <= 'z') {
    const char letter = FoldAscii(typedChar[0]);
    if (nameChar.size() == 1) return FoldAscii(nameChar[0]) == letter;
    const uint32_t initials = PinyinInitialsOf(static_cast<unsigned char>(nameChar[0]),
                                               static_cast<unsigned char>(nameChar[1]));
    // The letter picks its bit: 'c' tests bit 2.
    return (initials >> (letter - 'a')) & 1u;
  }
  return nameChar == typedChar;
}

std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = CharLength(text, pos);
    characters.push_back(text.substr(pos, length));
    pos += length;
  }
  return characters;
}

}  // namespace

uint32_t PinyinInitialsOf(unsigned char lead, unsigned char trail) {
  if (lead < kFirstLead || lead > kLastLead || trail < kFirstTrail || trail > kLastTrail) return 0;
  return kGbkInitialMasks[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)];
}

bool MatchesPinyinInitials(std::string_view name, std::string_view typed) {
  const std::vector<std::string_view> nameChars = Characters(name);
  const std::vector<std::string_view> typedChars = Characters(typed);
  // A typed text longer than the name cannot fit in any window.
  if (typedChars.empty() || typedChars.size() > nameChars.size()) return false;
  // Each start position is tried in turn; the first window whose characters all match returns
  // true.
  for (size_t start = 0; start + typedChars.size() <= nameChars.size(); ++start) {
    size_t matched = 0;
    while (matched < typedChars.size() &&
           CharMatches(nameChars[start + matched], typedChars[matched])) {
      ++matched;
    }
    if (matched == typedChars.size()) return true;
  }
  return false;
}

}  // namespace tenlevel
