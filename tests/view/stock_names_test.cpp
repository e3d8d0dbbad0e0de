/*
 * Tests StockNames, a bounded store of names keyed by six-digit code. Note accepts only names a
 * reply could carry, keeps one name per code and drops the oldest codes when full; Codes lists
 * newest first. SavedText writes oldest first as tab-separated lines, and FromSavedText reads them
 * back, skipping damaged lines. StartNameCodes and a CodeBook built on a StockNames show how saved
 * and learnt names join the built-in list for matching.
 */
#include "view/stock_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "view/code_suggestions.h"

namespace tenlevel {
namespace {

// Zero-padded to six digits, e.g. 7 gives "000007", so each index is a distinct valid code.
std::string CodeOf(size_t n) {
  char code[16];
  std::snprintf(code, sizeof code, "%06zu", n);
  return code;
}

TEST(StockNames, TakesOnlyCodesWithNamesAReplyCanGive) {
  // A name of exactly kMaxStockNameBytes bytes is still kept; the case with one byte more is
  // refused.
  const std::string longest(kMaxStockNameBytes, 'A');
  struct Case {
    const char* code;
    std::string name;
    std::optional<std::string> kept;
  } cases[] = {
      {"600123", "澄川科技", "澄川科技"},
      {"000001", "  平安银行 ", "平安银行"},  // trimmed
      {"000002", "*ST翠岭", "*ST翠岭"},
      {"000009", longest, longest},
      {"60012", "名称", std::nullopt},          // not a code
      {"sh600123", "名称", std::nullopt},       // a symbol
      {"000003", "", std::nullopt},             // no name
      {"000004", "   ", std::nullopt},          // spaces only
      {"000005", "名\t称", std::nullopt},       // a tab
      {"000006", "名\n称", std::nullopt},       // a line break
      {"000007", "名,称", std::nullopt},        // a comma
      {"000008", "名称\xB3", std::nullopt},     // ends inside a double-byte character
      {"000010", longest + "A", std::nullopt},  // too long
  };
  StockNames names;
  for (const Case& c : cases) {
    // Note returns true only when it stores; a refused name leaves NameOf empty.
    EXPECT_EQ(names.Note(c.code, c.name), c.kept.has_value()) << c.code;
    EXPECT_EQ(names.NameOf(c.code), c.kept.value_or("")) << c.code;
  }
  // Only the four valid cases were stored.
  EXPECT_EQ(names.Size(), 4u);
}

TEST(StockNames, TheNewestNameWinsAndTheOldestMakeRoom) {
  StockNames names;
  EXPECT_TRUE(names.Note("600123", "澄川科技"));
  EXPECT_TRUE(names.Note("000001", "翠岭电子"));
  EXPECT_FALSE(names.Note("600123", "澄川科技"));  // the same: no change, no move
  EXPECT_EQ(names.Codes(), (std::vector<std::string>{"000001", "600123"}));
  // A new name replaces the old one and moves the code to the front of Codes.
  EXPECT_TRUE(names.Note("600123", "ST澄川"));  // renamed: the new name, now the newest
  EXPECT_EQ(names.NameOf("600123"), "ST澄川");
  EXPECT_EQ(names.Codes(), (std::vector<std::string>{"600123", "000001"}));

  StockNames full;
  // kMaxStockNames + 2 distinct codes are noted, so the two oldest, 0 and 1, are dropped.
  for (size_t i = 0; i < kMaxStockNames + 2; ++i) full.Note(CodeOf(i), "名" + CodeOf(i));
  EXPECT_EQ(full.Size(), kMaxStockNames);
  EXPECT_EQ(full.NameOf(CodeOf(0)), "");  // the two oldest made room
  EXPECT_EQ(full.NameOf(CodeOf(1)), "");
  EXPECT_EQ(full.NameOf(CodeOf(2)), "名" + CodeOf(2));
  EXPECT_EQ(full.Codes().front(), CodeOf(kMaxStockNames + 1));
}

TEST(StockNames, SavedTextRoundTripsAndDamageIsSkipped) {
  StockNames names;
  names.Note("600123", "澄川科技");
  names.Note("000001", "翠岭电子");
  names.Note("600123", "ST澄川");
  // Oldest first: the rename made 600123 the newest, so it comes after 000001 with only its new
  // name.
  EXPECT_EQ(names.SavedText(), "000001\t翠岭电子\n600123\tST澄川\n");
  StockNames back = StockNames::FromSavedText(names.SavedText());
  EXPECT_EQ(back.SavedText(), names.SavedText());
  // Reading the lines in order rebuilds the same newest-first order.
  EXPECT_EQ(back.Codes(), names.Codes());

  // A damaged line is skipped on its own; text of kMaxSavedNamesBytes or more is dropped whole; a
  // zero byte spoils only the line that holds it.
  struct Case {
    const char* what;
    std::string text;
    std::string kept;
  } cases[] = {
      {"empty", "", ""},
      {"CRLF and repeats: the later line wins",
       "600123\t旧名\r\n000001\t翠岭电子\r\n600123\t澄川科技",
       "000001\t翠岭电子\n600123\t澄川科技\n"},
      {"damaged lines among good ones",
       "garbage\n\t\n600123\n60012\tx\n600123\t名\t称\n000001\t\n\x01\xff\xfe\n000002\t平安银行\n"
       "000003\t" +
           std::string(kMaxStockNameBytes + 1, 'A') + "\n",
       "000002\t平安银行\n"},
      {"oversized: ignored as a whole",
       "000001\t翠岭电子\n" + std::string(kMaxSavedNamesBytes, 'x'), ""},
      {"a zero byte", std::string("000001\t翠岭") + '\0' + "电子\n000002\tAB\n", "000002\tAB\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StockNames::FromSavedText(c.text).SavedText(), c.kept) << c.what;
  }

  // More lines than the store holds: the newest are kept.
  std::string many;
  // kMaxStockNames + 5 lines: codes 0 to 4 are the oldest and fall out.
  for (size_t i = 0; i < kMaxStockNames + 5; ++i) many += CodeOf(i) + "\tN\n";
  StockNames bounded = StockNames::FromSavedText(many);
  EXPECT_EQ(bounded.Size(), kMaxStockNames);
  EXPECT_EQ(bounded.NameOf(CodeOf(4)), "");
  EXPECT_EQ(bounded.NameOf(CodeOf(kMaxStockNames + 4)), "N");
}

TEST(StockNames, StartCodesAreTheBuiltInThenTheWatchlistsOnce) {
  // Built-in codes in list order, without "bad" or the repeat, then watchlist codes not yet
  // present; "sh000001" and "x" are no codes and are dropped.
  EXPECT_EQ(StartNameCodes("600123\r\n000001\r\nbad\r\n600123\n000002",
                           {"000001", "sh000001", "300750", "x", "300750"}),
            (std::vector<std::string>{"600123", "000001", "000002", "300750"}));
  std::vector<std::string> watchlist;
  for (size_t i = 0; i < kMaxStockNames + 10; ++i) watchlist.push_back(CodeOf(i));
  // The start list is capped at kMaxStockNames codes however long the watchlist.
  EXPECT_EQ(StartNameCodes("", watchlist).size(), kMaxStockNames);
}

TEST(StockNames, CodeBookFindsLearntAndSavedNamesAfterTheListedCodes) {
  StockNames saved;
  saved.Note("300750", "长江电力");
  // 300750 is not in the list but is searchable through the saved name the book was given.
  CodeBook book("600123\r\n000007", std::move(saved));
  EXPECT_EQ(book.Match("cjdl", 10), (std::vector<CodeSuggestion>{{"300750", "长江电力"}}));
  EXPECT_TRUE(book.LearnName("000007", "澄川电子"));
  // Learning the same name again stores nothing and returns false.
  EXPECT_FALSE(book.LearnName("000007", "澄川电子"));
  EXPECT_TRUE(book.LearnName("000009", "澄川能源"));  // neither built in nor queried
  // Learnt names do not count as queried: the built-in list's order, then the other named codes.
  EXPECT_EQ(book.Match("澄川", 10),
            (std::vector<CodeSuggestion>{{"000007", "澄川电子"}, {"000009", "澄川能源"}}));
  // "0" finds 000007 from the list and 000009, which only a learnt name brought into the book.
  EXPECT_EQ(book.Match("0", 10).size(), 2u);
  EXPECT_EQ(book.Match("3", 10), (std::vector<CodeSuggestion>{{"300750", "长江电力"}}));
  // A reply's name counts the code as queried; a renamed stock is found by its new name only.
  EXPECT_TRUE(book.NoteName("000009", "星渚能源"));
  // NoteName counts 000009 as queried, so it now leads the "0" matches.
  EXPECT_EQ(book.Match("0", 10)[0], (CodeSuggestion{"000009", "星渚能源"}));
  EXPECT_EQ(book.Match("澄川", 10), (std::vector<CodeSuggestion>{{"000007", "澄川电子"}}));
  // Names() shows the store that NoteName writes into.
  EXPECT_EQ(book.Names().NameOf("000009"), "星渚能源");
}

}  // namespace
}  // namespace tenlevel
