// Every client display against the simulated service: the replies it sends fill them completely.

#include "app/memory_window.h"
#include "queries/ten_levels.h"
#include "sim_fixture.h"

namespace tenlevel {
namespace {

using SimQueries = SimFixture;

TEST_F(SimQueries, TenLevelBookIsCompletelyFilled) {
  for (const char* code : {"600123", "000001", "000060"}) {
    MemoryWindow window;
    window.SetControlText(Control::编辑框2, code);
    QueryTenLevels(window, settings_);
    auto runs = window.Runs(Control::超级编辑框_十档数据);
    ASSERT_EQ(runs.size(), 53u) << code;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_FALSE(runs[i].text.empty()) << code << " segment " << i + 1;
    }
    EXPECT_TRUE(window.Text(Control::编辑框1).starts_with(code));
  }
}

TEST_F(SimQueries, WrongKeyShowsTheErrorTextAndNoBook) {
  settings_.accessKey = "wrong";
  MemoryWindow window;
  QueryTenLevels(window, settings_);
  EXPECT_FALSE(window.Text(Control::编辑框1).empty());
  EXPECT_TRUE(window.Runs(Control::超级编辑框_十档数据).empty());
}

}  // namespace
}  // namespace tenlevel
