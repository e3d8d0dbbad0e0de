// Text rules on GBK byte text. This file is compiled with a GBK execution charset, so the Chinese
// literals below are GBK bytes, as they are in replies.

#include "text/text.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tenlevel {
namespace {

// A double-byte character whose second byte is the ASCII "|" (0x7C), and others ending in "[",
// "]", "^" and "A".
constexpr std::string_view kTrailBar = "\x81|";
// Each pair starts with the GBK lead byte 0x81, so code that walks characters must step over the
// second byte as part of the character; a byte-by-byte scan would see the ASCII bracket, caret or
// letter instead.
constexpr std::string_view kTrailOpen = "\x81[";
constexpr std::string_view kTrailClose = "\x81]";
constexpr std::string_view kTrailCaret = "\x81^";
constexpr std::string_view kTrailA = "\x81" "A";

// Joins byte pieces so cases can be built from the constants above; writing "\x81A" as one literal
// would not work, because a hex escape swallows any hex letter that follows it.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const auto part : parts) out.append(part);
  return out;
}

// One Find or FindLast case: start and want are 1-based byte positions, want is -1 when nothing
// matches, and ci makes ASCII letters match regardless of case.
struct FindCase {
  std::string text;
  std::string search;
  int start;
  bool ci;
  int want;
};

// A start below 1 counts as 1, a start past the end gives -1, and an empty needle gives 1 whenever
// start lies inside the text. For kTrailBar followed by "|x", byte 2 is the second byte of the
// first character, so the first "|" that may start a match is byte 3.
TEST(TextFind, FirstMatchAtCharacterBoundary) {
  const std::vector<FindCase> cases = {
      {"abc", "c", 4, false, -1},
      {"abc", "", 1, false, 1},
      {"abc", "", 3, false, 1},
      {"abc", "", 4, false, -1},
      {"", "", 1, false, -1},
      {"", "a", 1, false, -1},
      {"abc", "c", 0, false, 3},
      {"abc", "a", -5, false, 1},
      {"abcabc", "bc", 3, false, 5},
      {"abc", "abcd", 1, false, -1},
      {"卖出(大)", "出", 1, false, 3},
      {"ABC", "bC", 1, true, 2},
      {"ABC", "bC", 1, false, -1},
      {"a-Z", "-z", 1, true, 2},
      // The second byte of a character is never a match start, also when it is ASCII-valued.
      {Cat({kTrailBar, "|x"}), "|", 1, false, 3},
      {Cat({kTrailOpen, kTrailClose, "]"}), "]", 1, false, 5},
      {Cat({kTrailCaret}), "^", 1, false, -1},
      {Cat({kTrailA, "a"}), "a", 1, true, 3},
      {Cat({kTrailA}), "a", 1, true, -1},
      {Cat({"x", kTrailBar, kTrailBar, "|"}), "|", 2, false, 6},
      // A start on a second byte scans from there.
      {Cat({kTrailBar}), "|", 2, false, 2},
      // A lead byte as the very last byte is a character of its own.
      {"ab\x81", "\x81", 1, false, 3},
      {"\x81\x81\x81", "\x81", 2, false, 2},
      {"\x81\x81x", "\x81x", 1, false, -1},
      // Only letters fold; a double-byte needle matches exactly.
      {"x出", "X出", 1, true, 1},
      {Cat({"q", kTrailA}), Cat({"Q", "\x81" "a"}), 1, true, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(c.text, c.search, c.start, c.ci), c.want)
        << "Find(\"" << c.text << "\", \"" << c.search << "\", " << c.start << ", " << c.ci << ")";
  }
}

// FindLast returns the start of the last match whose final byte lies before start. In "a]b]" a
// start of 4 skips the "]" at byte 4 and gives 2, while 5 or anything larger gives 4. "b]" with
// start 4 would end on byte 4 and is not found.
TEST(TextFind, LastMatchEndingBeforeStart) {
  const std::vector<FindCase> cases = {
      {"a]b]", "]", kWholeText, false, 4},
      {"a]b]", "]", 4, false, 2},
      {"a]b]", "]", 5, false, 4},
      {"a]b]", "]", 100, false, 4},
      {"a]b]", "]", 1, false, -1},
      {"a]b]", "]", 0, false, -1},
      {"a]b]", "b]", 4, false, -1},
      {"aaa", "aa", kWholeText, false, 2},
      {"abc", "", kWholeText, false, 1},
      {"", "", kWholeText, false, -1},
      {"xAx", "a", kWholeText, true, 2},
      {Cat({"]", kTrailClose}), "]", kWholeText, false, 1},
      {Cat({kTrailClose, kTrailClose}), "]", kWholeText, false, -1},
      {"出出", "出", kWholeText, false, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindLast(c.text, c.search, c.start, c.ci), c.want)
        << "FindLast(\"" << c.text << "\", \"" << c.search << "\", " << c.start << ")";
  }
}

// Middle takes a 1-based start and a length; a start of 0 or past the end gives "". The INT_MAX
// cases require that start plus length never wraps around, so a length of INT_MAX from byte 2
// still returns "bcde".
TEST(TextCut, LeftRightMiddleBounds) {
  EXPECT_EQ(Left("abc", 2), "ab");
  EXPECT_EQ(Left("abc", 0), "");
  EXPECT_EQ(Left("abc", -1), "");
  EXPECT_EQ(Left("abc", 9), "abc");
  EXPECT_EQ(Right("abc", 2), "bc");
  EXPECT_EQ(Right("abc", 0), "");
  EXPECT_EQ(Right("abc", 9), "abc");
  EXPECT_EQ(Right("", 1), "");
  EXPECT_EQ(Middle("abcde", 2, 3), "bcd");
  EXPECT_EQ(Middle("abcde", 4, 9), "de");
  EXPECT_EQ(Middle("abcde", 5, 1), "e");
  EXPECT_EQ(Middle("abcde", 6, 1), "");
  EXPECT_EQ(Middle("abcde", 0, 2), "");
  EXPECT_EQ(Middle("abcde", 1, 0), "");
  EXPECT_EQ(Middle("abcde", INT_MAX, INT_MAX), "");
  EXPECT_EQ(Middle("abcde", 2, INT_MAX), "bcde");
}

// BytesToText cuts at the first zero byte, so a zero-padded buffer yields only its text. A
// string_view with an explicit length is needed here to get the zero into the input at all.
TEST(TextCut, BytesToTextStopsAtZero) {
  EXPECT_EQ(BytesToText(std::string_view("ab\0cd", 5)), "ab");
  EXPECT_EQ(BytesToText("abc"), "abc");
  EXPECT_EQ(BytesToText(std::string_view("\0", 1)), "");
  EXPECT_EQ(BytesToText(""), "");
}

// maxCount is the largest number of items returned. Later items are dropped, not joined into the
// last one, and 0 or -1 keep every item.
struct SplitCase {
  std::string text;
  std::string delimiter;
  int maxCount;
  std::vector<std::string> want;
};

// An empty text gives no items and a trailing delimiter adds no empty last item, but leading or
// doubled delimiters do give empty items, so "," yields one empty item. A multi-byte delimiter is
// matched left to right without overlap, so "a|||b" split on "||" gives "a" and "|b". An empty
// delimiter returns the whole text as one item.
TEST(TextSplit, Items) {
  const std::vector<SplitCase> cases = {
      {"", ",", -1, {}},
      {"a,b", ",", -1, {"a", "b"}},
      {"a,b,", ",", -1, {"a", "b"}},
      {"a,,b", ",", -1, {"a", "", "b"}},
      {",a", ",", -1, {"", "a"}},
      {",", ",", -1, {""}},
      {"abc", "", -1, {"abc"}},
      {"abc", ",", -1, {"abc"}},
      {"a||b||c", "||", -1, {"a", "b", "c"}},
      {"a|||b", "||", -1, {"a", "|b"}},
      {"a,b,c", ",", 2, {"a", "b"}},
      {"a,b,c", ",", 3, {"a", "b", "c"}},
      {"a,b", ",", 1, {"a"}},
      {"a,b", ",", 0, {"a", "b"}},
      // Second bytes that look like the delimiter do not cut.
      {Cat({"1|", kTrailBar, "|2"}), "|", -1, {"1", std::string(kTrailBar), "2"}},
      {Cat({kTrailBar, kTrailBar}), "|", -1, {Cat({kTrailBar, kTrailBar})}},
      {"甲,乙,丙", ",", -1, {"甲", "乙", "丙"}},
      {"a,\x81", ",", -1, {"a", "\x81"}},
      // Long single-byte runs, delimiters at every place within eight bytes.
      {"0123456789abcdef,1,22,333333333,,4444444444444444,", ",", -1,
       {"0123456789abcdef", "1", "22", "333333333", "", "4444444444444444"}},
      {"0123456789abcdef|1|22|333333333|4444", "|", 3, {"0123456789abcdef", "1", "22"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Split(c.text, c.delimiter, c.maxCount), c.want)
        << "Split(\"" << c.text << "\", \"" << c.delimiter << "\", " << c.maxCount << ")";
  }
}

// SplitViews returns views into the caller's string, not copies, so the string must outlive them;
// views[1] starting at text.data() + 3 is what shows this.
TEST(TextSplit, ViewsPointIntoText) {
  const std::string text = "ab,cd";
  const auto views = SplitViews(text, ",");
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[1].data(), text.data() + 3);
  // The reusing form starts from an empty vector every time.
  std::vector<std::string_view> reused = {"stale", "items", "left", "over"};
  // reused must afterwards equal views exactly, so all four stale items have to be gone, not
  // merely overwritten at the front.
  SplitViewsInto(text, ",", reused);
  EXPECT_EQ(reused, views);
  // An empty text leaves the vector empty, matching Split's rule of no items for an empty text.
  SplitViewsInto("", ",", reused);
  EXPECT_TRUE(reused.empty());
}

// Each item holds three kTrailBar characters and an "x", and every third item ends in a
// double-byte character. The text therefore mixes thousands of "|" second bytes with 5000 real
// delimiters, and any slip in character alignment would cut inside an item.
TEST(TextSplit, LongMixedTextKeepsEveryBoundary) {
  // Many candidate bytes on second bytes: the result must still cut only at real delimiters.
  std::string text;
  std::vector<std::string> want;
  for (int i = 0; i < 5000; ++i) {
    std::string item = Cat({kTrailBar, "x", kTrailBar, kTrailBar});
    if (i % 3 == 0) item += "出";
    text += item + "|";
    want.push_back(item);
  }
  EXPECT_EQ(Split(text, "|"), want);
}

// Only the ASCII space and the full-width space (the GBK pair A1 A1) count as spaces; tabs, CR and
// LF stay. An A1 pair counts only when it is a whole character that starts on a character
// boundary.
TEST(TextSpaces, TrimAndRemove) {
  const struct {
    std::string text;
    std::string trimmed;
    std::string removed;
  } cases[] = {
      {"　a b　", "a b", "ab"},
      {"  a  ", "a", "a"},
      {"\ta\r\n", "\ta\r\n", "\ta\r\n"},
      {"", "", ""},
      {"   ", "", ""},
      {"　　", "", ""},
      // A1 A1 counts only as a whole character: here the last A1 pairs with nothing before it.
      {"a\xA1", "a\xA1", "a\xA1"},
      {"\xA1\xA2 ", "\xA1\xA2", "\xA1\xA2"},
      // The second A1 belongs to the character B0 A1, so A1 A1 at bytes 3-4 is no space.
      {"x\xB0\xA1\xA1", "x\xB0\xA1\xA1", "x\xB0\xA1\xA1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << c.text;
    EXPECT_EQ(RemoveSpaces(c.text), c.removed) << c.text;
  }
}

// start is 1-based and bytes before it are left alone. count -1 replaces every match and 0
// replaces none, unlike Split's maxCount. Matches do not overlap ("aaa" with "aa" gives "ba"), and
// inserted text is not searched again, so replacing "a" with "aa" in "aa" gives "aaaa". The "#引号"
// search is matched literally here.
TEST(TextReplace, StartCountAndCase) {
  const struct {
    std::string text, search, replacement;
    int start, count;
    bool caseSensitive;
    std::string want;
  } cases[] = {
      {"a,b,c", ",", ";", 1, -1, true, "a;b;c"},
      {"a,b,c", ",", "", 1, -1, true, "abc"},
      {"a,b,c", ",", ";", 3, -1, true, "a,b;c"},
      {"a,b,c", ",", ";", 0, 1, true, "a;b,c"},
      {"a,b,c", ",", ";", 1, 0, true, "a,b,c"},
      {"a,b,c", ",", ";", 6, -1, true, "a,b,c"},
      {"a,b,c", "", ";", 1, -1, true, "a,b,c"},
      {"", ",", ";", 1, -1, true, ""},
      {"aXbxc", "x", "-", 1, -1, false, "a-b-c"},
      {"aXbxc", "x", "-", 1, -1, true, "aXb-c"},
      {"aaa", "aa", "b", 1, -1, true, "ba"},
      {"aa", "a", "aa", 1, -1, true, "aaaa"},
      {Cat({kTrailBar, "|"}), "|", "/", 1, -1, true, Cat({kTrailBar, "/"})},
      {Cat({kTrailA, "a"}), "A", "b", 1, -1, false, Cat({kTrailA, "b"})},
      {"#引号k#引号", "#引号", "\"", 1, -1, true, "\"k\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Replace(c.text, c.search, c.replacement, c.start, c.count, c.caseSensitive), c.want)
        << "Replace(\"" << c.text << "\", \"" << c.search << "\", start " << c.start << ")";
  }
}

// ToLower changes only single-byte ASCII letters. The "A" that is the second byte of kTrailA
// stays, and so does a lone lead byte at the end.
TEST(TextCase, LowerFoldsSingleBytesOnly) {
  EXPECT_EQ(ToLower("AbC-Z"), "abc-z");
  EXPECT_EQ(ToLower("出A"), "出a");
  EXPECT_EQ(ToLower(Cat({kTrailA, "A"})), Cat({kTrailA, "a"}));
  EXPECT_EQ(ToLower("A\x81"), "a\x81");
}

// TextToInt skips leading ASCII whitespace and full-width spaces, takes an optional sign and then
// digits of either width, and stops at the first other byte. It returns 0 when no digit is read
// and clamps to the int range instead of wrapping, so "2147483648" gives INT_MAX.
TEST(TextNumber, ToInt) {
  const struct {
    std::string text;
    int want;
  } cases[] = {
      {"123", 123},
      {"１２３", 123},
      {"－１２", -12},
      {"abc", 0},
      {"", 0},
      {"  +42x", 42},
      {"\t\n-7", -7},
      {"　12", 12},
      {"12.9", 12},
      {"-", 0},
      {"1e5", 1},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-99999999999999999999", INT_MIN},
      {"出12", 0},
      {"1２3", 123},
      {"12\x81", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.want) << c.text;
}

// TextToNumber reads a decimal with an optional exponent and ignores an exponent that has no
// digits, so "1e+" gives 1. inf, nan and hex forms give 0. Out-of-range values become HUGE_VAL or
// 0, as a correctly rounded reading would give.
TEST(TextNumber, ToNumberAndFloat) {
  const struct {
    std::string text;
    double want;
  } cases[] = {
      {"10.49", 10.49},
      {"１０．４９", 10.49},
      {"-3.5e2", -350},
      {"2E-3", 0.002},
      {"1e", 1},
      {"1e+", 1},
      {"1ex", 1},
      {".5", 0.5},
      {"5.", 5},
      {".", 0},
      {"-.", 0},
      {"e5", 0},
      {"abc", 0},
      {"", 0},
      {"  +7.25kg", 7.25},
      {"inf", 0},
      {"nan", 0},
      {"0x10", 0},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e-400", 0},
      {"1e99999999999999999999", HUGE_VAL},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.want) << c.text;
  // 10.49 has no exact float, so TextToFloat must land on the same nearest float as the literal
  // 10.49f, whether the digits are ASCII or full-width.
  EXPECT_EQ(TextToFloat("10.49"), 10.49f);
  EXPECT_EQ(TextToFloat("１０．４９"), 10.49f);
  EXPECT_EQ(TextToFloat("-0.1"), -0.1f);
  EXPECT_EQ(TextToFloat("abc"), 0.0f);
  // 1e39 fits in a double but not in a float, so the float result overflows to infinity.
  EXPECT_TRUE(std::isinf(TextToFloat("1e39")));
}

TEST(TextNumber, ToNumberReadsOnlyTheLeadingNumber) {
  // Far more digits than a double holds: the value still rounds correctly.
  EXPECT_EQ(TextToNumber(std::string(5000, '0') + "1.5"), 1.5);
  EXPECT_EQ(TextToNumber("1" + std::string(400, '0')), HUGE_VAL);
  // Digits and exponent must be combined before rounding. "0." followed by 38 zeros and "1e39" is
  // 1e-39 times 1e39, exactly 1.0; likewise 2000 trailing zeros cancelled by e-2000 give 1.0.
  EXPECT_EQ(TextToNumber("0." + std::string(38, '0') + "1e39"), 1.0);
  EXPECT_EQ(TextToNumber("0." + std::string(300, '0') + "1e301"), 1.0);
  EXPECT_EQ(TextToNumber("1" + std::string(2000, '0') + "e-2000"), 1.0);
  // A huge tail after the number is not read.
  EXPECT_EQ(TextToNumber("2.5," + std::string(1 << 20, 'x')), 2.5);
  // TextToInt stops at the comma just as TextToNumber does above, so the million nines after it
  // neither change the value nor push it to INT_MAX.
  EXPECT_EQ(TextToInt("7," + std::string(1 << 20, '9')), 7);
}

// PlainDecimal accepts only an ASCII field that starts with a digit, has no sign and at most one
// dot, and has nothing before or after. Anything else gives nullopt, including full-width digits,
// exponents and spaces, even where TextToNumber would still read a leading number.
TEST(TextNumber, PlainDecimalTakesOnlyAWholeNumberField) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"10.23", 10.23}, {"500", 500.0}, {"7.", 7.0}, {"0", 0.0}, {"0.00", 0.0},
      {"", std::nullopt}, {".", std::nullopt}, {".5", std::nullopt}, {"-1", std::nullopt},
      {"+1", std::nullopt}, {"1e3", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
      {"1.2.3", std::nullopt}, {"1,5", std::nullopt}, {"\xA3\xB1", std::nullopt},  // full-width 1
      {"nan", std::nullopt}, {"inf", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainDecimal(c.text), c.value) << c.text;
}

// Halves round away from zero, and 2.675, which is stored slightly below 2.675 in binary, must
// still give 2.68. Negative digits round to tens or hundreds, so 1250 at -2 gives 1300. 400 digits
// leave x unchanged, -400 gives 0, and 1e300 at 10 digits must come back unchanged rather than
// overflow when scaled.
TEST(TextNumber, RoundTo) {
  const struct {
    double x;
    int digits;
    double want;
  } cases[] = {
      {-2.5, 0, -3},  {2.5, 0, 3},          {0.125, 2, 0.13}, {1234.5, -2, 1200},
      {2.675, 2, 2.68}, {1.0 / 3, 2, 0.33}, {0, 3, 0},        {-0.4, 0, 0},
      {1250, -2, 1300}, {1.5, 400, 1.5},    {1e300, 10, 1e300}, {5, -400, 0},
      {-1234.5678, 3, -1234.568},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundTo(c.x, c.digits), c.want) << "RoundTo(" << c.x << ", " << c.digits << ")";
  }
  EXPECT_TRUE(std::isnan(RoundTo(NAN, 2)));
  EXPECT_EQ(RoundTo(HUGE_VAL, 2), HUGE_VAL);
}

// Output follows %.13g, except that -0.0 prints as "0". A float argument is widened first, so
// 10.49f shows its binary error as "10.48999977112".
TEST(TextNumber, NumberToText) {
  const struct {
    double x;
    std::string want;
  } cases[] = {
      {1, "1"},
      {0.5, "0.5"},
      {1234567.5, "1234567.5"},
      {0.0001, "0.0001"},
      {RoundTo(1.0 / 3, 2), "0.33"},
      {0.0, "0"},
      {-0.0, "0"},
      {-12.25, "-12.25"},
      {10.49f, "10.48999977112"},
      {1e20, "1e+20"},
      {1234567890123456.0, "1.234567890123e+15"},
      {0.00001, "1e-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToText(c.x), c.want) << c.want;
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-42), "-42");
  // LLONG_MIN has no positive counterpart in long long, so this case checks that its full
  // magnitude still prints.
  EXPECT_EQ(IntToText(LLONG_MIN), "-9223372036854775808");
}

// A count of hundredths prints as a decimal with trailing zeros and a bare point dropped: 50 gives
// "0.5", 300 gives "3", and -1 keeps its sign as "-0.01".
TEST(TextNumber, HundredthsToText) {
  const struct {
    long long hundredths;
    const char* want;
  } cases[] = {
      {0, "0"},         {7, "0.07"},   {50, "0.5"},       {300, "3"},
      {-1250, "-12.5"}, {-1, "-0.01"}, {12345, "123.45"}, {LLONG_MIN, "-92233720368547758.08"},
  };
  for (const auto& c : cases) EXPECT_EQ(HundredthsToText(c.hundredths), c.want) << c.want;
}

// Whole numbers and whole hundredths take a shorter way to their text; every value must still
// print as "%.13g" does.
TEST(TextNumber, NumberToTextMatchesThirteenDigitForm) {
  // Near 1e11, thirteen significant digits hold exactly eleven whole digits and two decimals.
  // 1.005, 2.675 and 0.015 are halves whose binary values lie off the decimal midpoint.
  std::vector<double> values = {0.01,        0.1,   0.29,     1.005,          99.995,
                                1e11 - 0.01, 1e11,  1e11 + 1, 99999999999.99, 123456789.01,
                                -0.07,       2.675, 1e-3,     0.015};
  // Every seventh hundredth from -3000 to 3000, passing zero and both signs.
  for (long long c = -300000; c <= 300000; c += 7) values.push_back(c / 100.0);
  // c runs 1, 4, 13, 40 and so on while below 1e13. Each c is tried as hundredths, as a whole
  // number, as a four-decimal value rounded to two decimals, and as hundredths narrowed to float.
  for (long long c = 1; c < 10000000000000LL; c = c * 3 + 1) {
    values.push_back(c / 100.0);
    values.push_back(static_cast<double>(c));
    values.push_back(RoundTo(c / 10000.0, 2));
    values.push_back(static_cast<float>(c / 100.0));
  }
  for (double x : values) {
    char want[64];
    // The expected text comes from snprintf itself, so any difference from %.13g fails.
    std::snprintf(want, sizeof want, "%.13g", x);
    EXPECT_EQ(NumberToText(x), want) << want;
  }
}

// Plain ASCII numbers are read in one pass; with a leading space the same text goes through the
// full reader, and both must agree.
TEST(TextNumber, PlainNumbersReadAsTheFullReaderReadsThem) {
  // The comparisons below are by bit pattern, so both readers must also agree on the sign of "-0"
  // and on the last bit of every float and double.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "+7",
                                    "7.",
                                    ".5",
                                    "10.49",
                                    "-3|x",
                                    "12,5",
                                    "1.2.3",
                                    "999999999",
                                    "1000000000",
                                    "2147483647",
                                    "2147483648",
                                    "-2147483648",
                                    "-2147483649",
                                    "0000000000012",
                                    "3.4028236e38",
                                    "340282356779733661637539395458142568448",
                                    "0.0000000000000000000000000000000000000000000001",
                                    std::string(400, '9')};
  for (int i = 0; i < 2000; ++i) {
    // For i = 3 this gives "23757.93", since 3 × 7919 is 23757 and 3 × 31 is 93; to_string adds no
    // leading zeros, so fractions have one to three digits.
    texts.push_back(std::to_string(i * 7919 % 100003) + "." + std::to_string(i * 31 % 1000));
  }
  for (const std::string& text : texts) {
    const std::string spaced = " " + text;
    EXPECT_EQ(TextToInt(text), TextToInt(spaced)) << text;
    EXPECT_EQ(std::bit_cast<uint32_t>(TextToFloat(text)),
              std::bit_cast<uint32_t>(TextToFloat(spaced)))
        << text;
    EXPECT_EQ(std::bit_cast<uint64_t>(TextToNumber(text)),
              std::bit_cast<uint64_t>(TextToNumber(spaced)))
        << text;
  }
  // A full-width digit after ASCII ones continues the number.
  EXPECT_EQ(TextToInt("12３"), 123);
  EXPECT_EQ(TextToNumber("1.5５"), 1.55);
}

// TextBetween finds left at or after start, then right after it, and returns the bytes in between.
// It gives "" when either marker is missing or right is empty. "#引号" in a marker matches a double
// quote, as the quoted-key cases show, whereas Replace matched it literally.
TEST(TextHelpers, TextBetween) {
  const struct {
    std::string text, left, right;
    int start;
    bool ci;
    std::string want;
  } cases[] = {
      {"x|12[3]4", "|", "[", 1, false, "12"},
      {"x[]", "[", "]", 1, false, ""},
      {"abc", "a", "z", 1, false, ""},
      {"abc", "z", "c", 1, false, ""},
      {"abc", "c", "", 1, false, ""},
      {"a<1>b<2>", "<", ">", 4, false, "2"},
      {"A<1>", "a<", ">", 1, true, "1"},
      {"\"k\":42,", "#引号k#引号:", ",", 1, false, "42"},
      {"name=\"v\"", "#引号", "#引号", 1, false, "v"},
      {Cat({kTrailBar, "|7", kTrailOpen, "["}), "|", "[", 1, false, Cat({"7", kTrailOpen})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.start, c.ci), c.want)
        << "TextBetween(\"" << c.text << "\", \"" << c.left << "\", \"" << c.right << "\")";
  }
}

// TextBefore returns everything from the text's first byte up to the first separator found at or
// after start, so "a.b.c" with start 3 gives "a.b". A start below 1 counts as 1, and a missing
// separator gives "".
TEST(TextHelpers, TextBeforeAndAfterLast) {
  EXPECT_EQ(TextBefore("12.34", "."), "12");
  EXPECT_EQ(TextBefore("1234", "."), "");
  EXPECT_EQ(TextBefore(".5", "."), "");
  EXPECT_EQ(TextBefore("a.b.c", ".", 3), "a.b");
  EXPECT_EQ(TextBefore("a.b", ".", -3), "a");
  EXPECT_EQ(TextBefore("aXb", "x", 1, true), "a");
  EXPECT_EQ(TextBefore(Cat({kTrailBar, "|"}), "|"), std::string(kTrailBar));

  EXPECT_EQ(TextAfterLast("a]b]c", "]"), "c");
  EXPECT_EQ(TextAfterLast("a]b]", "]"), "");
  EXPECT_EQ(TextAfterLast("abc", "]"), "");
  // This follows FindLast's rule that the separator must end before start: the last "]" before
  // byte 4 is at byte 2, so "b]c" is returned.
  EXPECT_EQ(TextAfterLast("a]b]c", "]", 4), "b]c");
  EXPECT_EQ(TextAfterLast("a::b::c", "::"), "c");
  EXPECT_EQ(TextAfterLast(Cat({"a]", kTrailClose, "x"}), "]"), Cat({kTrailClose, "x"}));
  EXPECT_EQ(TextAfterLast("", "]"), "");
}

}  // namespace
}  // namespace tenlevel
