/*
 * Tests that row colours set through a MemoryWindow are recorded in the process-wide
 * RowColourRegistry, keyed by window address, list control and row. Each test writes with
 * ListSetRowColour and reads back in one of three ways: Find on the registry, the window's
 * RowColourMap, or a table handle from Table that the caller holds. The registry is one instance
 * shared by every test, so clearing and window destruction are what keep entries from one test out
 * of another.
 */
#include "window/row_colours.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "window/memory_window.h"

namespace tenlevel {
namespace {

constexpr Control kList = Control::超级列表框_逐笔;
constexpr Control kOtherList = Control::超级列表框_逐笔1;
const RowColours kRed{Rgb(255, 0, 0), Rgb(255, 255, 255)};
const RowColours kGreen{Rgb(0, 128, 0), Rgb(255, 255, 255)};

TEST(RowColourRegistry, ColoursApplyFromTheFirstRegistration) {
  MemoryWindow window;
  window.ListInsertRow(kList);
  window.ListSetRowColour(kList, 0, kRed.text, kRed.background);
  // Right after the first registration, the registry and the window's own map must agree.
  EXPECT_EQ(RowColourRegistry::Instance().Find(&window, kList, 0), kRed);
  EXPECT_EQ(window.RowColourMap(kList).at(0), kRed);
}

TEST(RowColourRegistry, LaterRegistrationOfARowWins) {
  MemoryWindow window;
  window.ListSetRowColour(kList, 3, kRed.text, kRed.background);
  window.ListSetRowColour(kList, 3, kGreen.text, kGreen.background);
  EXPECT_EQ(RowColourRegistry::Instance().Find(&window, kList, 3), kGreen);
}

TEST(RowColourRegistry, ClearDropsTheListsRegistrationsOnly) {
  MemoryWindow window;
  MemoryWindow otherWindow;
  window.ListSetRowColour(kList, 0, kRed.text, kRed.background);
  window.ListSetRowColour(kOtherList, 0, kGreen.text, kGreen.background);
  otherWindow.ListSetRowColour(kList, 0, kGreen.text, kGreen.background);
  window.ListClear(kList);
  // A refilled row 0 that registers nothing is drawn in the list's own colours, not stale red.
  window.ListInsertRow(kList);
  EXPECT_EQ(RowColourRegistry::Instance().Find(&window, kList, 0), std::nullopt);
  EXPECT_TRUE(window.RowColourMap(kList).empty());
  // Clearing is scoped to one window and one list. The other list in the same window and the same
  // list in another window both keep green.
  EXPECT_EQ(RowColourRegistry::Instance().Find(&window, kOtherList, 0), kGreen);
  EXPECT_EQ(RowColourRegistry::Instance().Find(&otherWindow, kList, 0), kGreen);
  // Registration works again on a cleared list.
  window.ListSetRowColour(kList, 0, kGreen.text, kGreen.background);
  EXPECT_EQ(RowColourRegistry::Instance().Find(&window, kList, 0), kGreen);
}

TEST(RowColourRegistry, AWindowThatGoesAwayTakesItsColoursWithIt) {
  auto window = std::make_unique<MemoryWindow>();
  const WindowOps* address = window.get();
  window->ListSetRowColour(kList, 1, kRed.text, kRed.background);
  // The handle is fetched while the window is alive and is held past its destruction.
  auto table = RowColourRegistry::Instance().Table(address, kList);
  window.reset();
  // Destroying the window removes its entries from the registry, even when they are looked up by
  // its old address.
  EXPECT_EQ(RowColourRegistry::Instance().Find(address, kList, 1), std::nullopt);
  EXPECT_EQ(table->Find(1), kRed);  // a painter still holding the table reads valid memory
}

// Workers register while the window thread paints: every read sees a registration whole (both
// colours of one registration) or not at all. Meant to run under ThreadSanitizer as well.
TEST(RowColourRegistry, ConcurrentRegistrationsWhileReading) {
  MemoryWindow window;
  auto table = RowColourRegistry::Instance().Table(&window, kList);
  constexpr int kRows = 2000;
  std::atomic<bool> writing{true};
  std::atomic<int> torn{0};
  std::thread painter([&] {
    while (writing) {
      for (int row = 0; row < kRows; row += 7) {
        // Every registration below uses one colour for both text and background, so a read whose
        // colours differ can only be a half-written entry.
        if (auto colours = table->Find(row); colours && colours->text != colours->background) {
          ++torn;
        }
      }
    }
  });
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      // Worker w takes rows w, w+4, w+8 and so on. The four workers cover all 2000 rows once each,
      // which the size check at the end counts.
      for (int row = w; row < kRows; row += 4) {
        Colour c = Rgb(row % 256, w * 60, 7);
        window.ListSetRowColour(kList, row, c, c);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  // The painter stops only after every worker has joined, so it reads throughout all the writes.
  writing = false;
  painter.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(window.RowColourMap(kList).size(), static_cast<size_t>(kRows));
}

}  // namespace
}  // namespace tenlevel
