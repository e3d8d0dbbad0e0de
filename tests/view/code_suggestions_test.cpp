/*
 * Tests the code-suggestion helpers. CodeAndNameOfTenLevelReply takes a code and name out of a
 * reply only when the reply has the shape the cases accept. CodeBook::Match ranks codes from a
 * built-in list by prefix, then by name text, then by pinyin initials. NoteQueried and NoteName
 * change the book between calls, so the order of steps in each test matters: queried codes move
 * ahead of the list's order, and a noted name makes a code findable by name.
 */
#include "view/code_suggestions.h"

#include <gtest/gtest.h>

namespace tenlevel {
namespace {

// Keeps only the codes so that expectations check order and membership without names.
std::vector<std::string> Codes(const std::vector<CodeSuggestion>& found) {
  std::vector<std::string> codes;
  for (const auto& f : found) codes.push_back(f.code);
  return codes;
}

TEST(CodeSuggestions, RecognisesOnlyTenLevelReplies) {
  // Accepted replies here have a six-digit code, a non-empty name, a "|" and a "[" only after it;
  // every other shape, including the other reply kinds, yields nullopt.
  struct Case {
    const char* reply;
    std::optional<CodeSuggestion> found;
  } cases[] = {
      {"600123,名称,10.00,x,x,x,10.50,11.00,9.00|b1,b2[10.49/100]a1,a2",
       CodeSuggestion{"600123", "名称"}},
      {"000001,平安银行|[]", CodeSuggestion{"000001", "平安银行"}},
      {"600123,名称|b1,b2", std::nullopt},                            // no trade part
      {"600123,名称[1]|b1", std::nullopt},                            // "[" before "|"
      {"600123,|b1[t]a1", std::nullopt},                              // empty name
      {"60012,名称|b1[t]a1", std::nullopt},                           // five digits
      {"6001234,名称|b1[t]a1", std::nullopt},                         // seven digits
      {"09:30:01,10.00,5,买盘|09:30:02,10.01,6,卖盘", std::nullopt},  // big orders
      {"10.00|3|120|100|200||||10.01|2|50|100", std::nullopt},        // order queue
      {"", std::nullopt},
  };
  // Streaming the reply names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(CodeAndNameOfTenLevelReply(c.reply), c.found) << c.reply;
}

TEST(CodeSuggestions, MatchesPrefixesThenNamesQueriedFirst) {
  // Lines are split on CRLF; "bad" is no code and is never suggested, and the repeated 600123
  // comes back once.
  CodeBook book("600123\r\n600234\r\n000001\r\n000002\r\nbad\r\n600123");
  EXPECT_EQ(Codes(book.Match("6", 10)), (std::vector<std::string>{"600123", "600234"}));
  EXPECT_EQ(Codes(book.Match("00000", 10)), (std::vector<std::string>{"000001", "000002"}));
  EXPECT_TRUE(book.Match("", 10).empty());
  EXPECT_TRUE(book.Match("  ", 10).empty());
  EXPECT_TRUE(book.Match("7", 10).empty());
  // Spaces around the search are trimmed before the prefix test, so " 6002 " matches like "6002".
  EXPECT_EQ(Codes(book.Match(" 6002 ", 10)), (std::vector<std::string>{"600234"}));

  book.NoteQueried("000002");
  book.NoteQueried("abc");     // not a code: ignored
  book.NoteQueried("300750");  // not built in: joins the list
  // 000002 was noted as queried, so it leads 000001 although the list puts 000001 first.
  EXPECT_EQ(Codes(book.Match("0", 10)), (std::vector<std::string>{"000002", "000001"}));
  EXPECT_EQ(Codes(book.Match("3", 10)), (std::vector<std::string>{"300750"}));
  // The limit cuts the ranked list, so with 1 only the queried code remains.
  EXPECT_EQ(Codes(book.Match("0", 1)), (std::vector<std::string>{"000002"}));

  book.NoteName("600234", "浦发Bank");
  book.NoteName("000001", "平安银行");
  book.NoteName("600123", "");  // no name: nothing learnt
  // Both codes share the prefix "600"; 600234 leads only because naming it counted it as queried.
  auto found = book.Match("600", 10);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], (CodeSuggestion{"600234", "浦发Bank"}));  // named: now queried, first
  EXPECT_EQ(found[1], (CodeSuggestion{"600123", ""}));
  // Names are searched as text once learnt, so part of a name finds its code.
  EXPECT_EQ(Codes(book.Match("平安", 10)), (std::vector<std::string>{"000001"}));
  // Lower-case "bank" finds a name holding "Bank": ASCII letters in names match in either case.
  EXPECT_EQ(Codes(book.Match("bank", 10)), (std::vector<std::string>{"600234"}));
  // A search never matches across the halves of two double-byte characters.
  EXPECT_TRUE(book.Match("\xBD\xB0", 10).empty());
}

// Each name is noted first, so Match can reach the codes through the pinyin initials of their
// names.
TEST(CodeSuggestions, PinyinInitialsComeAfterCodesAndNames) {
  CodeBook book("600123\r\n000001\r\n000002\r\n300750");
  book.NoteName("600123", "澄川科技");
  book.NoteName("000001", "翠岭电子");
  book.NoteName("000002", "科技cc");
  book.NoteName("300750", "长江电力");
  EXPECT_EQ(Codes(book.Match("cckj", 10)), (std::vector<std::string>{"600123"}));
  EXPECT_EQ(Codes(book.Match(" CLDZ ", 10)), (std::vector<std::string>{"000001"}));
  EXPECT_EQ(Codes(book.Match("cjdl", 10)), (std::vector<std::string>{"300750"}));
  // Names holding the letters come before names whose initials hold them; each code once.
  EXPECT_EQ(Codes(book.Match("cc", 10)), (std::vector<std::string>{"000002", "600123"}));
  // "kj" is held by the name of 000002 as letters and by the initials of 600123's name, so the
  // plain-text hit comes first.
  EXPECT_EQ(Codes(book.Match("kj", 10)), (std::vector<std::string>{"000002", "600123"}));
  // With a limit of 1 the name-text hit wins over the initials hit.
  EXPECT_EQ(Codes(book.Match("cc", 1)), (std::vector<std::string>{"000002"}));
  EXPECT_TRUE(book.Match("xx", 10).empty());
}

}  // namespace
}  // namespace tenlevel
