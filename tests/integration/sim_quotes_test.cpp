// The quote table against the simulated service: the built-in codes in one request, every row
// filled, and the same prices as the single lookup.

#include <sstream>

#include "window/window_model.h"
#include "cli/cli.h"
#include "quote/public_quote.h"
#include "quote/quote_fetch.h"
#include "sim_fixture.h"

namespace tenlevel {
namespace {

using SimQuotes = SimFixture;

// With no codes given, quotes reads its built-in list.
TEST_F(SimQuotes, BuiltInCodesInOneRequest) {
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"--json", "quotes"}, settings_, CliOptions{}, out, err), 0) << err.str();
  // AccessLog(1) waits up to 5 s for the first line. Exactly one logged request, a GET of list,
  // covers every built-in code.
  const std::vector<std::string> log = AccessLog(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("GET list sh600123,sh600234,")) << log[0];
  const std::string json = out.str();
  size_t rows = 0;
  // Counts row objects by their opening text; 62 are expected, and none of them with noData or
  // failed.
  for (size_t at = json.find("{\"code\": "); at != std::string::npos;
       at = json.find("{\"code\": ", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, 62u);
  EXPECT_EQ(json.find("\"state\": \"noData\""), std::string::npos);
  EXPECT_EQ(json.find("\"state\": \"failed\""), std::string::npos);
}

TEST_F(SimQuotes, RowsAgreeWithTheLookupAndUnknownCodesHaveNoData) {
  const std::vector<std::string> codes = {"600123", "000001", "999999"};
  // The rows follow the order of the codes asked for. The fetch counts as answered even with an
  // unknown code among them.
  const QuoteFetch fetch = FetchQuoteRows(codes, settings_);
  ASSERT_TRUE(fetch.Answered());
  ASSERT_EQ(fetch.rows.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    QuoteValues values;
    std::string code = codes[i];
    // Outputs points the lookup at the fields of values, which are then compared field by field
    // with the table row.
    ASSERT_TRUE(PublicQuoteLookup(code, values.Outputs(), settings_)) << code;
    const QuoteRow& row = fetch.rows[i];
    EXPECT_EQ(row.state, QuoteState::kOk) << code;
    EXPECT_EQ(row.fields[kQuoteName], values.name) << code;
    EXPECT_EQ(row.fields[kQuotePrice], values.price) << code;
    EXPECT_EQ(row.fields[kQuotePreviousClose], values.previousClose) << code;
    EXPECT_EQ(row.fields[kQuoteTime], values.time) << code;
  }
  // A code no board lists gets a row of its own, in state kNoData.
  EXPECT_EQ(fetch.rows[2].state, QuoteState::kNoData);
}

}  // namespace
}  // namespace tenlevel
