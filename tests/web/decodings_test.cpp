#include "web/decodings.h"

#include <gtest/gtest.h>

#include <string>

namespace tenlevel {
namespace {

using std::string_literals::operator""s;

// Test sources are GBK, so "中文" below is D6 D0 CE C4.
TEST(DecodingsTest, Utf8ToCp936) {
  // Bytes that are not valid UTF-8, or that GBK cannot hold, come out as '?'. An embedded zero
  // byte ends the conversion, which is why the last row uses the s literal: it keeps the bytes
  // after the zero inside the string.
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"ascii", "abc", "abc"},
      {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", "中文"},
      {"already GBK is not taken for UTF-8", "\xD6\xD0", "??"},
      {"truncated sequence", "a\xE4\xB8", "a?"},
      {"character GBK lacks", "\xF0\x9F\x98\x80x", "?x"},
      {"zero byte ends the text", "ab\0\xE4\xB8\xAD"s, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp936(c.bytes), c.text) << c.name;
}

TEST(DecodingsTest, DecodeUnicodeEscapes) {
  const struct {
    const char* name;
    std::string text;
    std::string decoded;
  } cases[] = {
      {"empty", "", ""},
      {"no escape", "abc", "abc"},
      {"one escape between text", "a\\u4e2dbc", "a中bc"},
      {"two escapes", "\\u4e2d\\u6587", "中文"},
      {"upper-case hex", "\\u4E2D", "中"},
      {"no digit cuts the text", "x\\uzz", "x"},
      {"escape at the very end cuts", "ab\\u", "ab"},
      {"code 0 cuts", "a\\u0000b", "a"},
      {"short piece reads its leading digits", "\\u41", "A"},
      {"digits stop at a non-digit, rest of four dropped", "\\u12zzq", "\x12q"},
      {"only four characters are read", "\\u00413", "A3"},
      {"capital U is not an escape", "\\U4e2d", "\\U4e2d"},
      {"GBK text around escapes stays", "中\\u0041文", "中A文"},
      {"a GBK character inside the four counts as one", "\\u4中ab", "\x04"},
      {"surrogate pair is one character GBK lacks", "\\ud83d\\ude00!", "?!"},
      {"lone surrogate", "\\ud83dx", "?x"},
      {"escaped backslash still splits", "\\\\u0041", "\\A"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUnicodeEscapes(c.text), c.decoded) << c.name;
}

TEST(DecodingsTest, UrlDecodeUtf8) {
  // A '%' is decoded only when two hex digits follow; otherwise it is copied unchanged, as in 100%
  // and %4. '+' becomes a space. The decoded bytes then go through the UTF-8 to GBK step, so GBK
  // bytes turn into '?'.
  const struct {
    const char* name;
    std::string text;
    std::string decoded;
  } cases[] = {
      {"empty", "", ""},
      {"escapes and plus", "%E4%B8%AD+1", "中 1"},
      {"percent at the end", "100%", "100%"},
      {"one digit", "%4", "%4"},
      {"not hex", "%zz", "%zz"},
      {"decoded zero ends", "a%00b", "a"},
      {"lower-case hex", "%e6%96%87", "文"},
      {"decoded bytes that are not UTF-8", "%D6%D0", "??"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlDecodeUtf8(c.text), c.decoded) << c.name;
}

TEST(DecodingsTest, PercentDecodeWritesWithinTheDestination) {
  const struct {
    const char* name;
    std::string source;
    size_t destinationLength;
    std::string written;
  } cases[] = {
      {"escape", "%41", 4, "A"},
      {"escape needs both digits inside the source", "%4", 3, "%4"},
      {"plus is a space", "a+b", 4, "a b"},
      {"room for the zero byte is kept", "abcd", 3, "ab"},
      {"only the zero byte fits", "abcd", 1, ""},
  };
  for (const auto& c : cases) {
    std::string destination(c.destinationLength + 4, '#');  // guard bytes after the given length
    // The destination length includes room for the terminating zero. With length 3 and source
    // abcd, only ab is written: count is 2, index 2 holds the zero, and the four guard bytes from
    // index 3 onward stay '#'.
    size_t count = PercentDecode(c.source.data(), c.source.size(), destination.data(),
                                 c.destinationLength);
    EXPECT_EQ(count, c.written.size()) << c.name;
    EXPECT_EQ(destination.substr(0, count), c.written) << c.name;
    EXPECT_EQ(destination[count], '\0') << c.name;
    EXPECT_EQ(destination.substr(c.destinationLength), "####") << c.name;
  }
  char destination[4] = {'#', '#', '#', '#'};
  // A null source or destination, or a zero length on either side, returns 0 without writing, so
  // the first byte is still '#' afterwards.
  EXPECT_EQ(PercentDecode(nullptr, 3, destination, 4), 0u);
  EXPECT_EQ(PercentDecode("%41", 0, destination, 4), 0u);
  EXPECT_EQ(PercentDecode("%41", 3, nullptr, 4), 0u);
  EXPECT_EQ(PercentDecode("%41", 3, destination, 0), 0u);
  EXPECT_EQ(destination[0], '#');
}

}  // namespace
}  // namespace tenlevel
