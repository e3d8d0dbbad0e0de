// The in-memory window's compact stores: cells share one buffer, runs are spans of the box text
// with interned formats. Compiled with a GBK execution charset.

#include "window/window_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/memory_window.h"

namespace tenlevel {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Three rows of two columns, then one change; the other cells must keep their texts.
TEST(CellStore, ChangingOneCellKeepsEveryOtherCell) {
  // Each case starts from a fresh store in which row 0, column 1 was never set. A rejected Set
  // must leave every cell as it was.
  const struct {
    const char* name;
    size_t row, column;
    std::string text;
    bool accepted;
  } cases[] = {
      {"longer text", 1, 0, "a much longer text than before", true},
      {"shorter text", 1, 0, "b", true},
      {"same length", 1, 0, "bX", true},
      {"empty text", 1, 0, "", true},
      {"double-byte text", 2, 1, "买入(特大)", true},
      {"into an empty cell", 0, 1, "new", true},
      {"row beyond the last", 3, 0, "x", false},
      {"column beyond the last", 0, 2, "x", false},
  };
  for (const auto& c : cases) {
    CellStore store(2);
    for (const char* texts : {"a0", "b0", "c0"}) {
      const size_t row = store.AddRow();
      store.Set(row, 0, texts);
      // Row 0's second cell stays unset, so it reads back empty.
      if (row > 0) store.Set(row, 1, std::string(texts) + "|1");
    }
    Rows want = {{"a0", ""}, {"b0", "b0|1"}, {"c0", "c0|1"}};
    // Row 3 and column 2 lie past the three rows and two columns, so Set refuses them and reports
    // false.
    EXPECT_EQ(store.Set(c.row, c.column, c.text), c.accepted) << c.name;
    if (c.accepted) want[c.row][c.column] = c.text;
    EXPECT_EQ(store.Snapshot(), want) << c.name;
  }
}

TEST(CellStore, RewritingCellsReclaimsTheBufferAndKeepsTheTexts) {
  CellStore store(3);
  for (int r = 0; r < 100; ++r) {
    const size_t row = store.AddRow();
    for (size_t c = 0; c < 3; ++c)
      store.Set(row, c, "r" + std::to_string(r) + "c" + std::to_string(c));
  }
  // Buffer size after the first fill of 300 short texts, used as the baseline for the bound below.
  const size_t filled = store.BufferSize();
  // A refresh in place, many times over, with texts that grow and shrink.
  for (int round = 0; round < 200; ++round) {
    for (size_t row = 0; row < 100; ++row) {
      // Round r writes 40 copies of one letter when r % 3 == 0 and 3 copies otherwise, so each
      // cell in column 1 grows and shrinks over and over.
      store.Set(row, 1, std::string(round % 3 == 0 ? 40 : 3, static_cast<char>('a' + round % 26)));
    }
  }
  // Without reuse the buffer would need about 67 × 100 × 40 plus 133 × 100 × 3 bytes, over
  // 300,000. The bound allows a few times the first fill plus 12,192 bytes, so freed space must be
  // reused.
  EXPECT_LE(store.BufferSize(), 4 * filled + 2 * 4096 + 100 * 40);
  const Rows rows = store.Snapshot();
  ASSERT_EQ(rows.size(), 100u);
  for (size_t r = 0; r < 100; ++r) {
    EXPECT_EQ(rows[r][0], "r" + std::to_string(r) + "c0");
    // The last round is 199: 199 % 3 is 1, giving 3 characters, and 199 % 26 is 17, giving the
    // letter r.
    EXPECT_EQ(rows[r][1], std::string(3, static_cast<char>('a' + 199 % 26)));
    EXPECT_EQ(rows[r][2], "r" + std::to_string(r) + "c2");
  }
  // After Clear, row indexes start at 0 again and a new row has empty cells.
  store.Clear();
  EXPECT_EQ(store.Rows(), 0u);
  EXPECT_EQ(store.AddRow(), 0u);
  EXPECT_EQ(store.Snapshot(), (Rows{{"", "", ""}}));
}

// Font, size and effects default to 宋体, 9 and none, and the last field is left at 0.
CharFormat Format(Colour colour, const char* font = "宋体", int size = 9, int effects = 0) {
  return CharFormat{colour, size, font, effects, 0};
}

// Every run keeps exactly its own format, however few distinct formats the box holds.
TEST(RunStore, RunsKeepTheirOwnFormats) {
  const struct {
    const char* name;
    std::vector<CharFormat> formats;  // one run per entry
  } cases[] = {
      {"one format", {Format(1), Format(1), Format(1)}},
      {"alternating colours", {Format(1), Format(2), Format(3), Format(1), Format(3), Format(2)}},
      {"same colour, other face", {Format(1), Format(1, "黑体"), Format(1)}},
      {"same colour, other size and effects",
       {Format(1), Format(1, "宋体", 11), Format(1, "宋体", 9, kBold)}},
      {"more formats than are searched one by one",
       [] {
         std::vector<CharFormat> many;
         // Even c maps to 39 - c and odd c to itself. The 40 runs therefore use the 20 odd colours
         // from 1 to 39, each twice, in opposite orders.
         for (Colour c = 0; c < 40; ++c) many.push_back(Format(c % 2 ? c : 39 - c));
         return many;
       }()},
  };
  for (const auto& c : cases) {
    RunStore store;
    std::string text;
    for (size_t i = 0; i < c.formats.size(); ++i) {
      const size_t begin = text.size();
      text += "run" + std::to_string(i);
      // Each run covers exactly the text just appended, so Snapshot should slice it back as run0,
      // run1 and so on.
      store.Add(begin, text.size(), c.formats[i]);
    }
    const auto runs = store.Snapshot(text);
    ASSERT_EQ(runs.size(), c.formats.size()) << c.name;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, "run" + std::to_string(i)) << c.name;
      EXPECT_EQ(runs[i].format, c.formats[i]) << c.name << " run " << i;
    }
    // After Clear, a single new run must read back with its own format, whatever formats came
    // before.
    store.Clear();
    EXPECT_TRUE(store.Snapshot(text).empty()) << c.name;
    store.Add(0, 3, Format(7));
    ASSERT_EQ(store.Snapshot(text).size(), 1u);
    EXPECT_EQ(store.Snapshot(text)[0].format, Format(7)) << c.name;
  }
}

// The one-lock insertion of many runs leaves the box exactly as the single calls do.
TEST(MemoryWindow, RichInsertRunsMatchesTheSingleCalls) {
  constexpr Control kBox = Control::超级编辑框_买一五十;
  const std::vector<std::vector<RichInsertion>> cases = {
      {},
      {{"12", Rgb(255, 0, 0)}},
      {{"1", Rgb(0, 0, 0)}, {"\r\n", {}}, {"2", Rgb(144, 0, 255)}, {"3", Rgb(0, 0, 0)}, {"", {}}},
  };
  for (const auto& insertions : cases) {
    MemoryWindow batched, single;
    for (MemoryWindow* window : {&batched, &single}) {
      // Both windows get the same head text, and ResetTouched clears their touch records so that
      // only the insertions are compared.
      window->RichAppend(kBox, "head", Format(Rgb(0, 0, 255), "宋体", 11));
      window->ResetTouched();
    }
    const int before = batched.Operations();
    batched.RichInsertRuns(kBox, insertions);
    // On the single-call path, a run without a colour goes through RichInsert and a run with one
    // goes through RichInsertColoured.
    for (const RichInsertion& run : insertions) {
      if (run.colour)
        single.RichInsertColoured(kBox, *run.colour, run.text);
      else
        single.RichInsert(kBox, run.text);
    }
    EXPECT_EQ(batched.Text(kBox), single.Text(kBox));
    const auto got = batched.Runs(kBox), want = single.Runs(kBox);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, want[i].text);
      EXPECT_EQ(got[i].format, want[i].format);
    }
    EXPECT_EQ(batched.Touched(), single.Touched());
    // The batch counts as exactly one operation, including the empty case and a case with an empty
    // text.
    EXPECT_EQ(batched.Operations(), before + 1);
  }
}

}  // namespace
}  // namespace tenlevel
