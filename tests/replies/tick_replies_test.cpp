// The tick reply readers against their writers: edge cases of the cut, generated models written
// and read back, and every tick reply of the simulated service read and written back.

#include "replies/tick_replies.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "sim/market.h"
#include "sim/replies.h"
#include "text/text.h"

namespace tenlevel {
namespace {

// The records as "[<field><field>|]", "|" when a record ends in a bar, and "+" after the last
// record when the reply ends in a record separator.
std::string Describe(const TickRecords& records) {
  std::string out;
  for (size_t i = 0; i < records.Size(); ++i) {
    out += "[";
    for (std::string_view field : records.Fields(i)) out += "<" + std::string(field) + ">";
    out += records.EndsInBar(i) ? "|]" : "]";
  }
  return out + (records.EndsInSeparator() ? "+" : "");
}

// True when the cut of `text` into `parts` left out a separator at its very end.
bool EndsPastLastPart(std::string_view text, const std::vector<std::string_view>& parts) {
  return !parts.empty() && parts.back().data() + parts.back().size() != text.data() + text.size();
}

// The records of `reply` as SplitViews cuts it at `separator` and each record at "|", described as
// Describe describes them.
std::string DescribeSplit(std::string_view reply, std::string_view separator) {
  std::string out;
  const std::vector<std::string_view> records = SplitViews(reply, separator);
  for (std::string_view record : records) {
    const std::vector<std::string_view> fields = SplitViews(record, "|");
    out += "[";
    for (std::string_view field : fields) out += "<" + std::string(field) + ">";
    out += EndsPastLastPart(record, fields) ? "|]" : "]";
  }
  return out + (EndsPastLastPart(reply, records) ? "+" : "");
}

TEST(TickReplies, RealTimeRepliesAreCutAsSent) {
  struct Case {
    std::string reply;
    std::string records;
    std::string text;  // the text of a reply without record
    bool oneRecord;
  };
  const Case cases[] = {
      {"", "", "", false},
      {"错误：代码无效", "", "错误：代码无效", false},  // no separator: no record
      {"a|b", "[<a><b>]", "", true},
      {"a|b|", "[<a><b>|]", "", true},  // a final bar adds no field
      {"|", "[<>|]", "", true},
      {"a||b", "[<a><><b>]", "", true},
      {"a,b", "[<a>][<b>]", "", false},
      {"a|b,", "[<a><b>]+", "", false},  // a final "," adds no record, yet makes it no one-record
      {",", "[]+", "", false},
      {",,", "[][]+", "", false},
      {",a", "[][<a>]", "", false},
      {"a|,|", "[<a>|][<>|]", "", false},
      // Separator bytes as the second byte of a double-byte character cut nothing.
      {"\x81|\xB0,", "", "\x81|\xB0,", false},
      {"x\x81|y|z", "[<x\x81|y><z>]", "", true},
      {"a\xB0,|b,c", "[<a\xB0,><b>][<c>]", "", false},
      {"a|\x81", "[<a><\x81>]", "", true},  // a lead byte at the very end stands alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const RealTimeTicks ticks = ReadRealTimeTicks(c.reply);
    EXPECT_EQ(Describe(ticks.records), c.records);
    EXPECT_EQ(ticks.text, c.text);
    EXPECT_EQ(ticks.OneRecord(), c.oneRecord);
    EXPECT_EQ(WriteRealTimeTicks(ticks), c.reply);
  }
}

TEST(TickReplies, TickPagesAreCutAsSentWithTheHeaderInTheFirstRecord) {
  struct Case {
    std::string reply;
    std::optional<std::string> pageCount;
    std::string records;
    std::string text;  // after the header, of a reply without record
  };
  const Case cases[] = {
      {"", std::nullopt, "", ""},
      {"12^^", "12", "", ""},
      {"12^^a|b", "12", "", "a|b"},  // no "/": no record
      {"^^", "", "", ""},
      {"错误：密钥无效", std::nullopt, "", "错误：密钥无效"},
      {"2^^a|b/c|d", "2", "[<2^^a><b>][<c><d>]", ""},
      {"2^^a|b/", "2", "[<2^^a><b>]+", ""},
      {"1^^a||/|/", "1", "[<1^^a><>|][<>|]+", ""},
      {"//", std::nullopt, "[][]+", ""},
      {"a|b/c^^d/", "a|b/c", "[<a><b>][<c^^d>]+", ""},  // the first "^^" may lie further on
      {"1^^x^^y", "1", "", "x^^y"},
      // Separator bytes as the second byte of a double-byte character cut nothing.
      {"1^^\x81/", "1", "", "\x81/"},
      {"x\x81^^^y|\xB0|/", "x\x81^", "[<x\x81^^^y><\xB0|>]+", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const PagedTicks page = ReadPagedTicks(c.reply);
    EXPECT_EQ(page.pageCount, c.pageCount);
    EXPECT_EQ(Describe(page.records), c.records);
    EXPECT_EQ(page.text, c.text);
    EXPECT_EQ(WritePagedTicks(page), c.reply);
  }
}

// Models made by a seeded generator, only of the kinds a reply can give: texts of whole
// characters, double-byte ones among them with separator bytes as their second byte, and empty
// fields and records.
class ModelGenerator {
 public:
  explicit ModelGenerator(uint32_t seed) : random_(seed) {}

  RealTimeTicks Ticks() {
    RealTimeTicks ticks;
    switch (Below(3)) {
      case 0:  // no record: a text without "," and "|"
        ticks.text = Text(",|^/");
        break;
      case 1: {  // one record, which must hold a "|"
        std::vector<std::string_view> fields = Fields(",|^/");
        if (fields.empty()) fields.push_back(Text(",|^/"));
        AddRecord(ticks.records, fields, fields.size() < 2 || Below(4) == 0);
        break;
      }
      default:
        ticks.records = Records(",", ",|^/", Below(6));
        break;
    }
    return ticks;
  }

  PagedTicks Page() {
    PagedTicks page;
    if (Below(4) > 0) page.pageCount = Text("/|^");
    if (Below(3) == 0) {  // no "/": no record
      page.text = Text("/^");
      return page;
    }
    page.records = Records("/", "/|^", Below(6));
    if (page.pageCount) {
      // The page count starts the first record's first field.
      std::vector<std::string_view> first(page.records.Fields(0).begin(),
                                          page.records.Fields(0).end());
      const std::string_view rest = first.empty() ? std::string_view() : first[0];
      const std::string_view field = Keep(std::string(*page.pageCount) + "^^" + std::string(rest));
      page.pageCount = field.substr(0, page.pageCount->size());
      if (first.empty()) {
        first.push_back(field);
      } else {
        first[0] = field;
      }
      TickRecords records;
      AddRecord(records, first, page.records.EndsInBar(0));
      for (size_t i = 1; i < page.records.Size(); ++i) {
        records.Add(page.records.Fields(i), page.records.EndsInBar(i));
      }
      records.SetEndsInSeparator(page.records.EndsInSeparator());
      page.records = records;
    }
    return page;
  }

 private:
  size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  std::string_view Keep(std::string text) { return texts_.emplace_back(std::move(text)); }

  // A text of 0 to 6 characters; single-byte ones never from `excluded`.
  std::string_view Text(std::string_view excluded) {
    static constexpr std::string_view kSingle = "0123456789.:ab ,|/^";
    static constexpr std::string_view kLead = "\x81\xB0\xFE";
    static constexpr std::string_view kTrail = "\x40|,/^\xA1";
    std::string text;
    for (size_t n = Below(7); n > 0; --n) {
      if (Below(4) == 0) {
        text += kLead[Below(kLead.size())];
        text += kTrail[Below(kTrail.size())];
        continue;
      }
      char c;
      do {
        c = kSingle[Below(kSingle.size())];
      } while (excluded.find(c) != std::string_view::npos);
      text += c;
    }
    return Keep(std::move(text));
  }

  std::vector<std::string_view> Fields(std::string_view excluded) {
    std::vector<std::string_view> fields(Below(10));
    for (std::string_view& field : fields) field = Below(4) == 0 ? "" : Text(excluded);
    return fields;
  }

  // A record as the cut can give it: an empty last field is followed by a bar, and an empty
  // record has none.
  static void AddRecord(TickRecords& records, const std::vector<std::string_view>& fields,
                        bool endsInBar) {
    if (!fields.empty() && fields.back().empty()) endsInBar = true;
    records.Add(fields, endsInBar && !fields.empty());
  }

  // `count` records, at least one; an empty last record is followed by a separator, and so is a
  // single record, since a reply holds records only when it holds a separator.
  TickRecords Records(std::string_view separator, std::string_view excluded, size_t count) {
    TickRecords records;
    count = std::max<size_t>(count, 1);
    bool lastEmpty = false;
    for (size_t i = 0; i < count; ++i) {
      const std::vector<std::string_view> fields =
          Below(5) == 0 ? std::vector<std::string_view>() : Fields(excluded);
      AddRecord(records, fields, Below(4) == 0);
      lastEmpty = fields.empty();
    }
    records.SetEndsInSeparator(count == 1 || lastEmpty || Below(2) == 0);
    return records;
  }

  std::mt19937 random_;
  std::deque<std::string> texts_;  // the generated texts; a deque never moves them
};

TEST(TickReplies, GeneratedModelsReadBackFromWhatIsWrittenOfThem) {
  ModelGenerator generate(20261213);
  for (int i = 0; i < 400; ++i) {
    const RealTimeTicks ticks = generate.Ticks();
    const std::string ticksReply = WriteRealTimeTicks(ticks);
    EXPECT_EQ(ReadRealTimeTicks(ticksReply), ticks) << i << ": " << ticksReply;
    // The one-pass cut is the text rules' cut of the reply and then of each record.
    if (!ticks.records.Empty()) {
      EXPECT_EQ(Describe(ticks.records), DescribeSplit(ticksReply, ",")) << i;
    }
    const PagedTicks page = generate.Page();
    const std::string pageReply = WritePagedTicks(page);
    EXPECT_EQ(ReadPagedTicks(pageReply), page) << i << ": " << pageReply;
    if (!page.records.Empty()) {
      EXPECT_EQ(Describe(page.records), DescribeSplit(pageReply, "/")) << i;
    }
  }
}

TEST(TickReplies, EveryTickReplyOfTheSimulatedServiceWritesBackAsSent) {
  Market market(1, FrozenClock());
  for (const std::string& code : market.Codes()) {
    SCOPED_TRACE(code);
    market.Visit(code, [](const StockState& stock) {
      const std::string ticks = TicksReply(stock);
      const RealTimeTicks read = ReadRealTimeTicks(ticks);
      EXPECT_FALSE(read.records.Empty());
      EXPECT_EQ(WriteRealTimeTicks(read), ticks);
      const int pages = static_cast<int>((stock.ticks.size() + kTicksPerPage - 1) / kTicksPerPage);
      for (int page = 1; page <= pages; ++page) {
        const std::string reply = TickPageReply(stock, std::to_string(page));
        const PagedTicks readPage = ReadPagedTicks(reply);
        ASSERT_TRUE(readPage.pageCount.has_value()) << page;
        EXPECT_EQ(*readPage.pageCount, std::to_string(pages));
        EXPECT_FALSE(readPage.records.Empty()) << page;
        EXPECT_EQ(WritePagedTicks(readPage), reply) << page;
      }
    });
  }
}

}  // namespace
}  // namespace tenlevel
