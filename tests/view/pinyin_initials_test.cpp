#include "view/pinyin_initials.h"

#include <gtest/gtest.h>

#include <string>

namespace tenlevel {
namespace {

// The bit of an initial letter.
uint32_t Bit(char letter) { return 1u << (letter - 'a'); }

TEST(PinyinInitials, OfSingleCharacters) {  // test sources are GBK
  const struct {
    const char* character;
    uint32_t initials;
  } cases[] = {
      {"澄", Bit('c') | Bit('d')},  // chéng, dèng
      {"科", Bit('k')},
      {"长", Bit('c') | Bit('z')},  // cháng, zhǎng
      {"行", Bit('h') | Bit('x')},  // háng, xíng
      {"矮", Bit('a')},             // ǎi: the tone mark is no letter of its own
      {"嗯", Bit('n')},             // ń, a reading without a vowel
      {"，", 0},                    // full-width punctuation has no reading
      {"Ａ", 0},                    // nor has a full-width letter
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.character);
    EXPECT_EQ(PinyinInitialsOf(bytes[0], bytes[1]), c.initials) << c.character;
  }
  // Bytes that are no double-byte character.
  EXPECT_EQ(PinyinInitialsOf('a', 'b'), 0u);
  EXPECT_EQ(PinyinInitialsOf(0x80, 0x40), 0u);
  EXPECT_EQ(PinyinInitialsOf(0xB3, 0x3F), 0u);
  EXPECT_EQ(PinyinInitialsOf(0xB3, 0xFF), 0u);
}

TEST(PinyinInitials, MatchesNames) {
  const struct {
    const char* name;
    const char* typed;
    bool matches;
  } cases[] = {
      {"澄川科技", "cckj", true},
      {"澄川科技", "CCKJ", true},    // letters in either case
      {"澄川科技", "kj", true},      // anywhere in the name
      {"澄川科技", "ccxj", false},   // 科 is never read with an x
      {"澄川科技", "ckj", true},     // 川科技
      {"澄川科技", "ck", true},      // 川科
      {"澄川科技", "cj", false},     // not next to each other
      {"澄川科技", "dckj", true},    // 澄 has a second reading
      {"澄川科技", "cckjx", false},  // longer than the name
      {"澄川科技", "c川kj", true},   // a character typed as itself
      {"澄川科技", "c澄kj", false},
      {"长江电力", "cjdl", true},  // polyphonic: either reading
      {"长江电力", "zjdl", true},
      {"招商银行", "zsyh", true},
      {"*ST澄川", "stcc", true},  // mixed ASCII
      {"*ST澄川", "*st", true},
      {"*ST澄川", "s*", false},
      {"澄川Ａ", "ccＡ", true},  // a character without readings matches only itself
      {"澄川Ａ", "cca", false},
      {"澄川科技", "", false},
      {"", "c", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPinyinInitials(c.name, c.typed), c.matches) << c.name << " " << c.typed;
  }
  // A letter never matches the second byte of a double-byte character (科 is BF C6, 技 BC BC).
  EXPECT_FALSE(MatchesPinyinInitials("\xBF\xC6", "\xC6"));
}

}  // namespace
}  // namespace tenlevel
