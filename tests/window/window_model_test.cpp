/*
 * Checks the fixed description of the main window and its controls returned by MainWindowSpec and
 * SpecOf: size, initial texts, visibility, parents, tab pages and list columns. It also checks the
 * built-in batch code list. Finally, it checks what RichAppend and the MemoryWindow rich-text and
 * list calls leave behind, read back as text, formatted runs and rows.
 */
#include "window/window_model.h"

#include <gtest/gtest.h>

#include "window/memory_window.h"
#include "text/text.h"

namespace tenlevel {
namespace {

TEST(WindowModel, InitialStateOfTheWindow) {
  EXPECT_EQ(MainWindowSpec().title, "  股票十档查询");
  EXPECT_EQ(MainWindowSpec().width, 1028);
  EXPECT_EQ(MainWindowSpec().height, 643);
  struct Case {
    Control control;
    const char* text;
    bool shown;
  };
  // A null text means only visibility is checked. An empty string asserts that the control starts
  // with no text.
  const Case cases[] = {
      {Control::编辑框2, "600123", true},
      {Control::页码, "1", true},
      {Control::总页数, "总页数：0 页", true},
      {Control::按钮5, "批量测试", false},
      {Control::分组框1, "POST原始数据", false},
      {Control::编辑框3, nullptr, false},
      {Control::列表框_联想, "", false},
      {Control::标签4, "", false},
  };
  for (const auto& c : cases) {
    const ControlSpec& entry = SpecOf(c.control);
    EXPECT_EQ(entry.shown, c.shown) << entry.name;
    if (c.text) {
      EXPECT_EQ(entry.text, c.text) << entry.name;
    }
  }
  EXPECT_EQ(SpecOf(Control::编辑框1).parent, Control::分组框1);
  EXPECT_EQ(SpecOf(Control::选择夹1).pages.size(), 2u);
}

TEST(WindowModel, NoticeEndsWithoutAContactReference) {
  const std::string& notice = SpecOf(Control::编辑框4).text;
  EXPECT_TRUE(notice.ends_with("需要可以联系我们")) << notice;
}

TEST(WindowModel, BatchCodesAreTheSixtyTwoInFormOrder) {
  // Codes are separated by CRLF, and the string ends without a separator, which the last check
  // pins down.
  auto codes = Split(BuiltInBatchCodes(), "\r\n");
  ASSERT_EQ(codes.size(), 62u);
  EXPECT_EQ(codes[0], "600123");
  // The order is the form's, not ascending: 000006 comes before 000005 and 000029 before 000028.
  // 000015 and 000025 are absent.
  EXPECT_EQ(codes[4], "000001");
  EXPECT_EQ(codes[8], "000006");
  EXPECT_EQ(codes[9], "000005");
  EXPECT_EQ(codes[29], "000029");
  EXPECT_EQ(codes[30], "000028");
  EXPECT_EQ(codes.back(), "000060");
  for (const auto& code : codes) {
    EXPECT_NE(code, "000015");
    EXPECT_NE(code, "000025");
  }
  EXPECT_FALSE(BuiltInBatchCodes().ends_with("\r\n"));
}

TEST(WindowModel, ListColumnsStartWithTheHiddenRunningNumber) {
  struct Case {
    Control list;
    size_t columns;
    int secondWidth;
  };
  for (const auto& c : {Case{Control::超级列表框_大单, 5, 65}, Case{Control::超级列表框_逐笔, 7, 80},
                        Case{Control::超级列表框_逐笔1, 7, 70}}) {
    const auto& columns = SpecOf(c.list).columns;
    ASSERT_EQ(columns.size(), c.columns);
    // Column 0 of every list is a running number of width 0, so it stays hidden. The width of the
    // first visible column differs per list.
    EXPECT_EQ(columns[0].title, "序号");
    EXPECT_EQ(columns[0].width, 0);
    EXPECT_FALSE(columns[0].centred);
    EXPECT_EQ(columns[1].width, c.secondWidth);
  }
}

TEST(RichAppend, OmittedParametersTakeTheirDefaults) {
  MemoryWindow window;
  constexpr Control kBox = Control::超级编辑框_卖一五十;
  // Each {} stands for an omitted argument, which the call fills with its default.
  RichAppend(window, kBox, Rgb(255, 0, 0), {}, {}, {}, {}, std::string("a"));
  RichAppend(window, kBox, {}, {}, {}, {}, {}, std::string("b"));
  // With no text argument, RichAppend appends a default text, which becomes the third run after
  // "ab".
  RichAppend(window, kBox, {}, {}, {}, kBold);
  auto runs = window.Runs(kBox);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(window.Text(kBox), "ab青石工坊");
  // Run 0 keeps its explicit red, while run 1 shows every default: blue, size 11, font 宋体 and no
  // effects.
  EXPECT_EQ(runs[0].format.colour, Rgb(255, 0, 0));
  EXPECT_EQ(runs[1].format.colour, Rgb(0, 0, 255));
  EXPECT_EQ(runs[1].format.size, 11);
  EXPECT_EQ(runs[1].format.font, "宋体");
  EXPECT_EQ(runs[1].format.effects, 0);
  EXPECT_EQ(runs[2].format.effects, kBold);
}

TEST(MemoryWindow, RichInsertColouredKeepsTheBoxFontAndAddsFourSpaces) {
  MemoryWindow window;
  constexpr Control kBox = Control::超级编辑框_买一五十;
  window.SetControlText(kBox, "");
  // The inserted run takes the box's own font at size 9, not RichAppend's default of 11, and its
  // text gains four trailing spaces.
  window.RichInsertColoured(kBox, Rgb(255, 0, 0), "12");
  // A plain insert after a coloured one starts a separate run.
  window.RichInsert(kBox, "\r\n");
  auto runs = window.Runs(kBox);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "12    ");
  EXPECT_EQ(runs[0].format.font, "宋体");
  EXPECT_EQ(runs[0].format.size, 9);
  EXPECT_EQ(runs[0].format.colour, Rgb(255, 0, 0));
  EXPECT_EQ(runs[1].text, "\r\n");
}

TEST(MemoryWindow, ListClearDropsRowsAndTheirColours) {
  MemoryWindow window;
  constexpr Control kList = Control::超级列表框_逐笔;
  int row = window.ListInsertRow(kList);
  window.ListSetCell(kList, row, 1, "x");
  // An out-of-range column and a row that was never inserted are both ignored rather than growing
  // the list.
  window.ListSetCell(kList, row, 99, "ignored");
  window.ListSetCell(kList, 5, 1, "ignored");
  window.ListSetRowColour(kList, row, Rgb(0, 128, 0), Rgb(255, 255, 255));
  EXPECT_EQ(window.Rows(kList)[0][1], "x");
  EXPECT_EQ(window.RowColourMap(kList).size(), 1u);
  // Clearing drops the rows and the colour map together.
  window.ListClear(kList);
  EXPECT_TRUE(window.Rows(kList).empty());
  EXPECT_TRUE(window.RowColourMap(kList).empty());
}

}  // namespace
}  // namespace tenlevel
