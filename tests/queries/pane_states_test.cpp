#include "queries/pane_states.h"

#include <gtest/gtest.h>

namespace tenlevel {
namespace {

using Clock = std::chrono::steady_clock;

QueryReport Report(View view, uint64_t display, const char* code, QueryEnd end,
                   const char* name = "") {
  QueryReport r;
  r.view = view;
  r.display = display;
  r.code = code;
  r.end = end;
  r.name = name;
  if (end == QueryEnd::kFailed) r.serviceText = "错误：代码无效";
  return r;
}

// Each pane's tag through the sequences a user meets: what it names, and whether it is stale.
TEST(PaneStates, TagsNameTheHeldCodeAndMarkWhatIsNotCurrent) {
  const Clock::time_point t0{};
  PaneStates panes;
  panes.CodeTyped("600123");
  EXPECT_EQ(panes.Tag(View::kTenLevels).text, "");  // nothing asked yet

  panes.Report(Report(View::kTenLevels, 1, "600123", QueryEnd::kRunning), t0);
  EXPECT_EQ(panes.Tag(View::kTenLevels).waitingSince, t0);
  panes.Report(Report(View::kTenLevels, 1, "600123", QueryEnd::kShown, "澄川科技"), t0);
  panes.Report(Report(View::kBigOrders, 1, "600123", QueryEnd::kShown), t0);
  PaneTag book = panes.Tag(View::kTenLevels);
  EXPECT_EQ(book.text, "600123 澄川科技");
  EXPECT_FALSE(book.stale);
  EXPECT_FALSE(book.waitingSince);
  EXPECT_EQ(panes.Tag(View::kBigOrders).text, "600123 澄川科技");  // the name, once known

  // Another code in the box: both panes still name 600123, marked as not current.
  panes.CodeTyped("999999");
  EXPECT_TRUE(panes.Tag(View::kTenLevels).stale);
  EXPECT_NE(panes.Tag(View::kBigOrders).details.find("999999"), std::string::npos);

  // It fails: the book keeps 600123's data (stale); the emptied list names the failed code.
  panes.Report(Report(View::kTenLevels, 2, "999999", QueryEnd::kFailed), t0);
  panes.Report(Report(View::kBigOrders, 2, "999999", QueryEnd::kFailed), t0);
  book = panes.Tag(View::kTenLevels);
  EXPECT_EQ(book.text, "600123 澄川科技");
  EXPECT_TRUE(book.stale);
  EXPECT_TRUE(book.failed);
  EXPECT_NE(book.details.find("错误：代码无效"), std::string::npos);
  PaneTag list = panes.Tag(View::kBigOrders);
  EXPECT_EQ(list.text, "999999 无数据");
  EXPECT_TRUE(list.failed);

  // Back to a good code: current again.
  panes.CodeTyped("600123");
  panes.Report(Report(View::kTenLevels, 3, "600123", QueryEnd::kShown), t0);
  EXPECT_FALSE(panes.Tag(View::kTenLevels).stale);
  EXPECT_FALSE(panes.Tag(View::kTenLevels).failed);

  // A live refresh of a list that fails leaves the list's rows: the tag still names them, dimmed.
  panes.Report(Report(View::kTicks, 1, "600123", QueryEnd::kShown), t0);
  QueryReport kept = Report(View::kTicks, 2, "600123", QueryEnd::kFailed);
  kept.dataKept = true;
  panes.Report(kept, t0);
  EXPECT_EQ(panes.Tag(View::kTicks).text, "600123 澄川科技");
  EXPECT_TRUE(panes.Tag(View::kTicks).stale);
  EXPECT_TRUE(panes.Tag(View::kTicks).failed);
}

TEST(PaneStates, OnlyTheNewestQueryOfAViewCounts) {
  const Clock::time_point t0{};
  PaneStates panes;
  panes.CodeTyped("000002");
  panes.Report(Report(View::kTicks, 1, "000001", QueryEnd::kRunning), t0);
  panes.Report(Report(View::kTicks, 2, "000002", QueryEnd::kRunning), t0);
  // The older one ends late (superseded, or even shown): it changes nothing.
  panes.Report(Report(View::kTicks, 1, "000001", QueryEnd::kSuperseded), t0);
  panes.Report(Report(View::kTicks, 1, "000001", QueryEnd::kShown), t0);
  EXPECT_EQ(panes.Tag(View::kTicks).text, "");
  EXPECT_TRUE(panes.Tag(View::kTicks).waitingSince);
  panes.Report(Report(View::kTicks, 2, "000002", QueryEnd::kCancelled), t0);
  PaneTag tag = panes.Tag(View::kTicks);
  EXPECT_FALSE(tag.waitingSince);
  EXPECT_TRUE(tag.cancelled);
  EXPECT_EQ(tag.text, "000002 无数据");
}

}  // namespace
}  // namespace tenlevel
