// The terminal client against the simulated market's other boards: Beijing's ±30%, STAR's ±20%,
// an ETF's three decimals, the indexes in the quote table and a code no board lists.

#include <cmath>
#include <string>

#include "cli/cli_run.h"
#include "sim_fixture.h"
#include "text/gbk.h"

namespace tenlevel {
namespace {

using SimBoards = SimFixture;

// The number shown after `label` (GBK) in the ten-level text, as written.
std::string ShownValueAfter(const std::string& text, const char* label) {
  const std::string utf8 = GbkToUtf8(label);
  const size_t at = text.find(utf8);
  if (at == std::string::npos) return "";
  const size_t start = at + utf8.size();
  return text.substr(start, text.find_first_of(" \r\n", start) - start);
}

// Whole ticks of a price text written with `decimals` decimals.
long long ShownTicksOf(const std::string& price, int decimals) {
  return std::llround(std::stod(price) * std::pow(10, decimals));
}

TEST_F(SimBoards, TenLevelsFollowTheBoardsLimitsAndTick) {
  const struct {
    const char* code;
    int limitBasisPoints;
    int decimals;
  } cases[] = {{"920371", 3000, 2}, {"688981", 2000, 2}, {"510300", 1000, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const CliResult ten = RunCommand({"ten", c.code}, settings_);
    ASSERT_EQ(ten.code, 0) << ten.err;
    const std::string prev = ShownValueAfter(ten.out, "昨收：");
    const std::string up = ShownValueAfter(ten.out, "涨停价：");
    const std::string down = ShownValueAfter(ten.out, "跌停价：");
    for (const std::string& price : {prev, up, down, ShownValueAfter(ten.out, "现价：")}) {
      ASSERT_EQ(price.size() - price.find('.') - 1, static_cast<size_t>(c.decimals)) << price;
    }
    const long long close = ShownTicksOf(prev, c.decimals);
    EXPECT_EQ(ShownTicksOf(up, c.decimals), (close * (10000 + c.limitBasisPoints) + 5000) / 10000);
    EXPECT_EQ(ShownTicksOf(down, c.decimals),
              (close * (10000 - c.limitBasisPoints) + 5000) / 10000);
  }
  const CliResult unknown = RunCommand({"ten", "999999"}, settings_);
  EXPECT_NE(unknown.code, 0);
  EXPECT_NE(unknown.err.find(GbkToUtf8("错误：代码无效")), std::string::npos) << unknown.err;
}

TEST_F(SimBoards, QuoteTableReadsFundsBeijingAndIndexes) {
  const CliResult quotes =
      RunCommand({"--json", "quotes", "510300", "920371", "sh000001"}, settings_);
  ASSERT_EQ(quotes.code, 0) << quotes.err;
  EXPECT_EQ(Count(quotes.out, "\"state\": \"ok\""), 3u) << quotes.out;
}

}  // namespace
}  // namespace tenlevel
