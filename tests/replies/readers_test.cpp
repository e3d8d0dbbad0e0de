// Each reader's cut at its edges: missing markers, empty parts, separators at the end, and
// double-byte characters whose second byte is a separator byte ("\x81|", "\x81[", "\x81]").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replies/field_lists.h"
#include "replies/quote_lines.h"
#include "replies/ten_level_book.h"

namespace tenlevel {
namespace {

using Views = std::vector<std::string_view>;

TEST(ReadTenLevels, CutsAsTheDisplayCuts) {
  struct Case {
    const char* name;
    std::string reply;
    Views quote, bids;
    std::string_view trade;
    Views asks;
    // hasQuote, hasBids, hasTrade, hasAsks, whole
    bool flags[5];
  };
  // A reply reads as quote|bids[trade]asks, with commas between fields. A missing marker clears
  // its part and makes the book not whole: "c,n|b]a" has no "[", so it has no bids and no trade,
  // but has the asks "a". The trade runs from the first "[" to the "]", even when that "[" lies in
  // the quote. Asks start after the last "]". A lead byte 0x81 joins the next byte into one
  // character, so "\x81|" cuts nothing.
  const Case cases[] = {
      {"whole", "c,n|b1,b2[t]a1,a2", {"c", "n"}, {"b1", "b2"}, "t", {"a1", "a2"}, {1, 1, 1, 1, 1}},
      {"empty", "", {}, {}, "", {}, {0, 0, 0, 0, 0}},
      {"no marker", "abc", {}, {}, "", {}, {0, 0, 0, 0, 0}},
      {"quote part only", "x|", {"x"}, {}, "", {}, {1, 0, 0, 0, 0}},
      {"empty parts", "|[]", {}, {}, "", {}, {1, 1, 1, 1, 1}},
      {"trailing commas", "c,n,|b1,[t]a1,", {"c", "n"}, {"b1"}, "t", {"a1"}, {1, 1, 1, 1, 1}},
      {"empty fields kept", "c,,n|,b[t],", {"c", "", "n"}, {"", "b"}, "t", {""}, {1, 1, 1, 1, 1}},
      {"trade never closed", "c,n|b1,b2[t", {"c", "n"}, {"b1", "b2"}, "", {}, {1, 1, 0, 0, 0}},
      {"no bids end", "c,n|b1]a", {"c", "n"}, {}, "", {"a"}, {1, 0, 0, 1, 0}},
      {"asks after the last ]", "c,n|b[t]a]z", {"c", "n"}, {"b"}, "t", {"z"}, {1, 1, 1, 1, 0}},
      {"a [ in the quote opens the trade",
       "c[x,n|b[t]a",
       {"c[x", "n"},
       {"b"},
       "x,n|b[t",
       {"a"},
       {1, 1, 1, 1, 0}},
      {"separator bytes inside characters",
       "c,\x81|n|b\x81[[t\x81]]a\x81]",
       {"c", "\x81|n"},
       {"b\x81["},
       "t\x81]",
       {"a\x81]"},
       {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TenLevelBook book = ReadTenLevels(c.reply);
    EXPECT_EQ(book.quote, c.quote);
    EXPECT_EQ(book.bids, c.bids);
    EXPECT_EQ(book.trade, c.trade);
    EXPECT_EQ(book.asks, c.asks);
    // The flags are gathered in the same order as Case::flags, so a single loop compares them and
    // names the index of any mismatch.
    const bool flags[5] = {book.hasQuote, book.hasBids, book.hasTrade, book.hasAsks, book.whole};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(flags[i], c.flags[i]) << "flag " << i;
  }
}

TEST(ReadFieldLists, SplitsListsThenFields) {
  struct Case {
    const char* name;
    std::string reply;
    bool queue;  // an order-queue reply, else a big-order reply
    FieldLists lists;
  };
  // Queue sections are cut at "||||" and their fields at "|"; big-order records are cut at "|" and
  // their fields at ",". Thus "x|||||y" ends section x after four bars and leaves "|y", which
  // gives the fields "" and "y", while eight bars make two separators with an empty section
  // between them. A separator at the end adds no list.
  const Case cases[] = {
      {"empty queue", "", true, {}},
      {"two sections", "a|b||||c|d", true, {{"a", "b"}, {"c", "d"}}},
      {"trailing section separator", "a|b||||", true, {{"a", "b"}}},
      {"an empty section", "a||||||||b", true, {{"a"}, {}, {"b"}}},
      {"five bars", "x|||||y", true, {{"x"}, {"", "y"}}},
      {"a bar inside a character", "\x81|||||a", true, {{"\x81|"}, {"a"}}},
      {"empty big orders", "", false, {}},
      {"records", "t,p,l,n|t2,p2|", false, {{"t", "p", "l", "n"}, {"t2", "p2"}}},
      {"empty record and fields", "a,,b||c,", false, {{"a", "", "b"}, {}, {"c"}}},
      {"separators inside characters", "\x81|,\x81,|x", false, {{"\x81|", "\x81,"}, {"x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both readers return FieldLists, so one comparison serves both kinds of reply.
    EXPECT_EQ(c.queue ? ReadOrderQueue(c.reply) : ReadBigOrders(c.reply), c.lists);
  }
}

TEST(ReadQuoteLineFields, ReadsTheLastLine) {
  struct Case {
    const char* name;
    std::string reply;
    Views fields;
  };
  // Only the text after the last "hq_str_" counts: the symbol ends at "=\"", then every "," and
  // every "=\"" cut a field. A trailing separator adds no field, and the line's own "\";\n" stays
  // on the last field.
  const Case cases[] = {
      {"empty", "", {}},
      {"no marker", "var x=\"a,b\";", {}},
      {"one line", "var hq_str_sh600123=\"a,b\";\n", {"sh600123", "a", "b\";\n"}},
      {"the last of two", "hq_str_sh1=\"a\";hq_str_sz2=\"b,c", {"sz2", "b", "c"}},
      {"every =\" separates", "hq_str_x=\"a=\"b", {"x", "a", "b"}},
      {"trailing separators", "hq_str_x=\"a,", {"x", "a"}},
      {"empty fields kept", "hq_str_x=\",,a", {"x", "", "", "a"}},
      {"separators inside characters", "hq_str_x=\"\x81=\",\x81,b", {"x", "\x81=\"", "\x81,b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadQuoteLineFields(c.reply), c.fields);
  }
}

}  // namespace
}  // namespace tenlevel
