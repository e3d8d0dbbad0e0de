#pragma once
// Text rules on GBK (code page 936) byte text.
//
// Text is held in std::string as GBK bytes. Lengths and positions count bytes; positions are 1-based
// and a search that finds nothing yields -1. A byte with its high bit set starts a double-byte
// character (unless it is the last byte of the text), and every search moves over such a character as
// a whole, so a match never starts on a second byte. All functions are pure and thread-safe.

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tenlevel {

// "Start omitted" for FindLast and TextAfterLast: the whole text is searched.
inline constexpr int kWholeText = INT_MAX;

// True when `c` starts a double-byte GBK character.
inline bool IsLeadByte(unsigned char c) { return c >= 0x80; }

// Byte length of the character at `pos` (0-based) of `text`: 2 for a lead byte followed by another
// byte, else 1.
inline size_t CharLength(std::string_view text, size_t pos) {
  return (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// Bytes to text: the bytes up to the first zero byte, or all of them.
std::string BytesToText(std::string_view bytes);

// 1-based position of the first occurrence of `search` at or after `start` (omitted, 0 or negative
// count as 1), or -1. An empty search text gives 1 when the searched part is not empty. `ci` folds
// ASCII letters only.
int Find(std::string_view text, std::string_view search, int start = 1, bool ci = false);

// 1-based position of the last occurrence. With `start` s given, only matches that end before s
// count (the first s-1 bytes are searched); s <= 1 finds nothing; s beyond the end is the whole text.
int FindLast(std::string_view text, std::string_view search, int start = kWholeText,
             bool ci = false);

// First / last `count` bytes; count <= 0 gives "", a count beyond the length gives the whole text.
std::string Left(std::string_view text, int count);
std::string Right(std::string_view text, int count);
// `count` bytes from 1-based `start`; "" when start < 1, start > length or count <= 0.
std::string Middle(std::string_view text, int start, int count);

// Splits at `delimiter`: an empty text gives no items, an empty delimiter the whole text, adjacent
// delimiters an empty item, and a delimiter at the very end no empty last item. With `maxCount` > 0
// at most that many items are taken. The views point into `text`.
std::vector<std::string_view> SplitViews(std::string_view text, std::string_view delimiter,
                                         int maxCount = -1);
// As SplitViews, into `items` (cleared first), so that a loop of splits reuses one vector.
void SplitViewsInto(std::string_view text, std::string_view delimiter,
                    std::vector<std::string_view>& items, int maxCount = -1);
// As SplitViews, with owned copies.
std::vector<std::string> Split(std::string_view text, std::string_view delimiter,
                               int maxCount = -1);

// Spaces are the ASCII space and the full-width space A1 A1; tabs, CR and LF are not spaces.
std::string Trim(std::string_view text);
std::string RemoveSpaces(std::string_view text);

// Replaces occurrences of `search` from 1-based `start`, at most `count` of them (-1: all).
// Unchanged when the text or the search text is empty or start lies beyond the end.
std::string Replace(std::string_view text, std::string_view search,
                    std::string_view replacement = {}, int start = 1, int count = -1,
                    bool caseSensitive = true);

// ASCII A-Z to a-z; double-byte characters unchanged.
std::string ToLower(std::string_view text);

// Leading decimal number after full-width forms (A3 xx, A1 A1) are mapped to ASCII; 0 when none.
int TextToInt(std::string_view text);
float TextToFloat(std::string_view text);
double TextToNumber(std::string_view text);
// A plain decimal field as a number: ASCII digits with at most one "." between or after them
// ("10.23", "500", "7."), nothing else (no sign, space, exponent or full-width form); nullopt
// otherwise. For fields that must be a number as a whole, unlike the lenient readers above.
std::optional<double> PlainDecimal(std::string_view text);

// Rounds half away from zero to `digits` decimals (negative: tens, hundreds, ...), lifting values a
// hair below one half by 1e-12.
double RoundTo(double x, int digits = 0);

// "%.13g" form: at most 13 significant digits, no trailing zeros or point.
std::string NumberToText(double x);
// Decimal text of an integer.
std::string IntToText(long long x);
// The text of hundredths / 100 as NumberToText shows it: "-12.5" for -1250, "0.07", "3".
std::string HundredthsToText(long long hundredths);

// Text strictly between the first `left` found from `start` and the first `right` after it; "" when
// either is missing. "#引号" in a marker stands for a double quote.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        int start = 1, bool ci = false);
// Text before the first `marker` at or after `start`; "" when there is none.
std::string TextBefore(std::string_view text, std::string_view marker, int start = 1,
                       bool ci = false);
// Text after the last `marker`; "" when there is none.
std::string TextAfterLast(std::string_view text, std::string_view marker, int start = kWholeText,
                          bool ci = false);

}  // namespace tenlevel
