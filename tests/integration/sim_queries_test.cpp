// Every client display against the simulated service: the replies it sends fill them completely.

#include "window/memory_window.h"
#include "text/text.h"
#include "queries/big_orders.h"
#include "queries/order_queue.h"
#include "queries/tick_page.h"
#include "queries/ten_levels.h"
#include "queries/ticks.h"
#include "quote/public_quote.h"
#include "sim_fixture.h"

namespace tenlevel {
namespace {

using SimQueries = SimFixture;

// For each code, the book must be written as exactly 53 non-empty runs. The text box must begin
// with the code that was asked for.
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

// With a wrong key, the text box shows the service's reply and the book gets no runs at all.
TEST_F(SimQueries, WrongKeyShowsTheErrorTextAndNoBook) {
  settings_.accessKey = "wrong";
  MemoryWindow window;
  QueryTenLevels(window, settings_);
  EXPECT_FALSE(window.Text(Control::编辑框1).empty());
  EXPECT_TRUE(window.Runs(Control::超级编辑框_十档数据).empty());
}

// Every cell of every row holds text; only the hidden running number is allowed to be "1", "2", ...
void ExpectCompleteRows(const std::vector<std::vector<std::string>>& rows, size_t columns) {
  // An ASSERT failing here returns only from this helper; the calling test goes on with its next
  // checks.
  ASSERT_FALSE(rows.empty());
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), columns);
    // Column 0 must count 1, 2, 3 ... in row order.
    EXPECT_EQ(rows[r][0], IntToText(static_cast<long long>(r) + 1));
    for (size_t c = 1; c < columns; ++c) EXPECT_FALSE(rows[r][c].empty()) << "row " << r << " col " << c;
  }
}

TEST_F(SimQueries, BigOrdersFillEveryColumn) {
  MemoryWindow window;
  QueryBigOrders(window, settings_);
  ExpectCompleteRows(window.Rows(Control::超级列表框_大单), 5);
  for (const auto& row : window.Rows(Control::超级列表框_大单)) {
    // The fifth column holds the side of the big order, and only these two texts are allowed.
    EXPECT_TRUE(row[4] == "买盘" || row[4] == "卖盘") << row[4];
  }
}

TEST_F(SimQueries, OrderQueueFillsBothSides) {
  MemoryWindow window;
  QueryOrderQueue(window, settings_);
  for (Control label : {Control::标签_买一, Control::标签_卖一}) {
    EXPECT_TRUE(window.Text(label).starts_with("   价格：")) << window.Text(label);
  }
  for (Control box : {Control::超级编辑框_买一五十, Control::超级编辑框_卖一五十}) {
    EXPECT_FALSE(window.Runs(box).empty());
    EXPECT_FALSE(window.Text(box).empty());
  }
}

TEST_F(SimQueries, TickListsFillEveryColumnWithColouredSizeClasses) {
  struct Case {
    Control list;
    // Both queries share one signature, so the same checks run over either list through this
    // pointer.
    QueryReport (*query)(WindowOps&, const Settings&);
  };
  for (const auto& c : {Case{Control::超级列表框_逐笔, &QueryTicks},
                        Case{Control::超级列表框_逐笔1, &QueryTickPage}}) {
    MemoryWindow window;
    c.query(window, settings_);
    auto rows = window.Rows(c.list);
    ExpectCompleteRows(rows, 7);
    // Each list must colour some rows by size class.
    EXPECT_FALSE(window.RowColourMap(c.list).empty());
  }
  MemoryWindow paged;
  QueryTickPage(paged, settings_);
  // One page of the paged list holds 50 rows. The page-count label must not report zero pages.
  EXPECT_EQ(paged.Rows(Control::超级列表框_逐笔1).size(), 50u);
  EXPECT_NE(paged.Text(Control::总页数), "总页数：0 页");
}

TEST_F(SimQueries, QuoteAgreesWithTheBook) {
  for (std::string code : {"600123", "000001"}) {
    MemoryWindow window;
    window.SetControlText(Control::编辑框2, code);
    QueryTenLevels(window, settings_);
    // The quote part of the text box, before "|", split on commas: field 2 must be the previous
    // close and field 6 the price.
    auto quote = Split(TextBefore(window.Text(Control::编辑框1), "|"), ",");
    std::string price, previousClose, change;
    QuoteOutputs outputs;
    outputs.price = &price;
    outputs.previousClose = &previousClose;
    outputs.changeText = &change;
    std::string lookupCode = code;
    // The lookup takes the code by reference; it must leave an already plain code unchanged.
    ASSERT_TRUE(PublicQuoteLookup(lookupCode, outputs, settings_)) << code;
    EXPECT_EQ(lookupCode, code);
    EXPECT_EQ(price, quote[6]);
    EXPECT_EQ(previousClose, quote[2]);
    EXPECT_FALSE(change.empty());
  }
}

}  // namespace
}  // namespace tenlevel
