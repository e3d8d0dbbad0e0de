// GBK <-> UTF-8. Plain literals here are GBK (the file is compiled with a GBK execution charset);
// u8 literals are UTF-8.

#include "text/gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tenlevel {
namespace {

std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

const std::string kReplacement = U8(u8"\uFFFD");

TEST(Gbk, ToUtf8) {
  const struct {
    std::string gbk;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"600123,abc", "600123,abc"},
      {"中文", U8(u8"中文")},
      {"卖出(大)", U8(u8"卖出(大)")},
      {"　１２．５", U8(u8"\u3000１２．５")},
      {"\x81|", U8(u8"\u4E85")},  // a character whose second byte is "|"
      // Invalid bytes become U+FFFD one by one and the rest still converts.
      {"\xFF" "a", kReplacement + "a"},
      {"a\x81", "a" + kReplacement},
      {"\x81" "0中", kReplacement + "0" + U8(u8"中")},
      {"\x81\x7F", kReplacement + "\x7F"},
      // A well-formed but unmapped pair (user-defined area) is one character: the next one is kept.
      {"\xAA\xA1中", kReplacement + U8(u8"中")},
  };
  for (const auto& c : cases) EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.gbk;
}

TEST(Gbk, FromUtf8) {
  const struct {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {U8(u8"十档数据"), "十档数据"},
      {U8(u8"\u3000１"), "　１"},
      // Characters GBK lacks become one "?" each.
      {U8(u8"a\U0001F600b"), "a?b"},
      // Malformed UTF-8: one "?" per broken sequence.
      {"\xE4\xB8" "A", "?A"},
      {"x\xC3", "x?"},
      {"\xC0\xAF", "??"},
      {"\xED\xA0\x80", "???"},
      {"\xFF\xFE", "??"},
      {"\x80" "a", "?a"},
      {"\xE4\xB8\xAD\xE4", "中?"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
}

TEST(Gbk, LargeTextsRoundTrip) {
  std::string gbk;
  for (int i = 0; i < 20000; ++i) gbk += "逐笔数据|12.5|";
  EXPECT_EQ(Utf8ToGbk(GbkToUtf8(gbk)), gbk);
  // Every invalid byte grows to three: the output must grow past its first guess.
  const std::string invalid(100000, '\xFF');
  std::string want;
  for (int i = 0; i < 100000; ++i) want += kReplacement;
  EXPECT_EQ(GbkToUtf8(invalid), want);
}

TEST(Gbk, ConvertsOnManyThreadsAtOnce) {
  const std::string gbk = "十档数据\xFF|买一";
  const std::string utf8 = U8(u8"十档数据\uFFFD|买一");
  std::vector<int> failures(4, 0);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 2000; ++i) {
          if (GbkToUtf8(gbk) != utf8 || Utf8ToGbk(utf8) != "十档数据?|买一") ++failures[t];
        }
      });
    }
  }
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tenlevel
