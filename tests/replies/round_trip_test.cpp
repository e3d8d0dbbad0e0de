// The readers and writers of the reply formats undo each other: a generated model survives being
// written and read back, and every reply the simulator sends is written back byte for byte.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "replies/field_lists.h"
#include "replies/quote_lines.h"
#include "replies/ten_level_book.h"
#include "sim/market.h"
#include "sim/replies.h"

namespace tenlevel {
namespace {

constexpr int kCases = 300;

std::vector<std::string> Owned(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

BasicTenLevelBook<std::string> Owned(const TenLevelBook& book) {
  BasicTenLevelBook<std::string> owned;
  owned.quote = Owned(book.quote);
  owned.bids = Owned(book.bids);
  owned.trade = book.trade;
  owned.asks = Owned(book.asks);
  owned.hasQuote = book.hasQuote;
  owned.hasBids = book.hasBids;
  owned.hasTrade = book.hasTrade;
  owned.hasAsks = book.hasAsks;
  owned.whole = book.whole;
  return owned;
}

BasicFieldLists<std::string> Owned(const FieldLists& lists) {
  BasicFieldLists<std::string> owned;
  for (const auto& list : lists) owned.push_back(Owned(list));
  return owned;
}

// Models whose text holds no separator of any format, but may hold double-byte characters whose
// second byte is one ("\x81|", "\x81[", "\x81]"), which no reader may cut.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string Field(bool mayBeEmpty = true) {
    static const char* const kPieces[] = {"a",        "7",     ".",     "/",     "-",
                                          "\xc3\xfb", "\x81|", "\x81[", "\x81]", "\x81,"};
    std::string field;
    const int length = Below(4) + (mayBeEmpty ? 0 : 1);
    for (int i = 0; i < length; ++i) field += kPieces[Below(std::size(kPieces))];
    return field;
  }

  // Up to `most` fields, some empty, but never more than two empty in a row (four "|" would make
  // a queue section separator) and never an empty last one (a separator at the end adds none).
  std::vector<std::string> Fields(int most) {
    std::vector<std::string> fields(static_cast<size_t>(Below(most + 1)));
    int emptyRun = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      const bool last = i + 1 == fields.size();
      fields[i] = Field(/*mayBeEmpty=*/!last && emptyRun < 2);
      emptyRun = fields[i].empty() ? emptyRun + 1 : 0;
    }
    return fields;
  }

  // Lists, some empty, the last one not (a separator at the end adds no list).
  BasicFieldLists<std::string> Lists() {
    BasicFieldLists<std::string> lists(static_cast<size_t>(Below(5)));
    for (auto& list : lists) list = Fields(6);
    if (!lists.empty() && lists.back().empty()) lists.back().push_back(Field(false));
    return lists;
  }

  BasicTenLevelBook<std::string> Book() {
    BasicTenLevelBook<std::string> book;
    book.quote = Fields(10);
    book.bids = Fields(12);
    book.trade = Field();
    book.asks = Fields(12);
    book.hasQuote = book.hasBids = book.hasTrade = book.hasAsks = book.whole = true;
    return book;
  }

  QuoteLine Line() {
    QuoteLine line;
    static const char kSymbolChars[] = "shz0123456789AZ";
    const int length = Below(16) + 1;
    for (int i = 0; i < length; ++i) line.symbol += kSymbolChars[Below(sizeof kSymbolChars - 1)];
    line.complete = Below(4) > 0;
    if (line.complete) line.values = Fields(40);
    return line;
  }

 private:
  std::mt19937 random_;
};

TEST(RoundTrip, GeneratedModelsAreReadBackAsWritten) {
  Generator generate(20261213);
  for (int n = 0; n < kCases; ++n) {
    SCOPED_TRACE(n);
    const BasicTenLevelBook<std::string> book = generate.Book();
    const std::string tenLevels = WriteTenLevels(book);
    EXPECT_EQ(Owned(ReadTenLevels(tenLevels)), book) << tenLevels;

    const BasicFieldLists<std::string> sections = generate.Lists();
    const std::string queue = WriteOrderQueue(sections);
    EXPECT_EQ(Owned(ReadOrderQueue(queue)), sections) << queue;

    const BasicFieldLists<std::string> records = generate.Lists();
    const std::string bigOrders = WriteBigOrders(records);
    EXPECT_EQ(Owned(ReadBigOrders(bigOrders)), records) << bigOrders;

    std::vector<QuoteLine> lines(static_cast<size_t>(generate.Below(4)));
    std::string quotes;
    for (QuoteLine& line : lines) quotes += WriteQuoteLine(line = generate.Line());
    EXPECT_EQ(ReadQuoteLines(quotes), lines) << quotes;
    if (!lines.empty() && lines.back().complete) {
      // The public lookup's line: the symbol, the values, the line's end on the last one.
      std::vector<std::string> fields = {lines.back().symbol};
      fields.insert(fields.end(), lines.back().values.begin(), lines.back().values.end());
      if (fields.size() == 1) fields.emplace_back();
      fields.back() += "\";\n";
      EXPECT_EQ(Owned(ReadQuoteLineFields(quotes)), fields) << quotes;
    }
  }
}

TEST(RoundTrip, EverySimulatedReplyIsWrittenBackByteForByte) {
  Market market(1, FrozenClock());
  std::string quotes;
  for (const std::string& code : market.Codes()) {
    SCOPED_TRACE(code);
    market.Visit(code, [&quotes](const StockState& stock) {
      const std::string tenLevels = TenLevelsReply(stock);
      const TenLevelBook book = ReadTenLevels(tenLevels);
      EXPECT_TRUE(book.whole) << tenLevels;
      EXPECT_EQ(WriteTenLevels(book), tenLevels);
      const std::string queue = OrderQueueReply(stock);
      EXPECT_EQ(WriteOrderQueue(ReadOrderQueue(queue)), queue);
      const std::string bigOrders = BigOrdersReply(stock);
      EXPECT_EQ(WriteBigOrders(ReadBigOrders(bigOrders)), bigOrders);
      quotes += QuoteLineOf(stock);
    });
  }
  quotes += EmptyQuoteLine("sh999999");  // the line for a symbol the service does not know
  const std::vector<QuoteLine> lines = ReadQuoteLines(quotes);
  ASSERT_EQ(lines.size(), market.Codes().size() + 1);
  std::string written;
  for (const QuoteLine& line : lines) written += WriteQuoteLine(line);
  EXPECT_EQ(written, quotes);
}

}  // namespace
}  // namespace tenlevel
