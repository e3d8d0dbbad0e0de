#include "quote/quote_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/real_quote_lines.h"

namespace tenlevel {
namespace {

// Fields 1-33 of a whole quote line: previous close 10.48, price 10.55 (test sources are GBK, like
// the endpoint's text).
std::vector<std::string> Values(const std::string& previousClose = "10.48",
                                const std::string& price = "10.55") {
  return {"澄川科技", "10.50", previousClose, price, "10.60", "10.40", "10.54", "10.55", "1234550",
          "123456789.00",
          // buy levels 1-5: volume, price
          "12345", "10.54", "200", "10.53", "300", "10.52", "450", "10.51", "12350", "10.50",
          // sell levels 1-5
          "100", "10.55", "250", "10.56", "399", "10.57", "400", "10.58", "501", "10.59",
          "2024-01-02", "15:00:00", "00"};
}

std::string Line(const std::string& symbol, const std::vector<std::string>& values) {
  std::string line = "var hq_str_" + symbol + "=\"";
  for (size_t i = 0; i < values.size(); ++i) line += (i > 0 ? "," : "") + values[i];
  return line + "\";\n";
}

std::vector<QuoteState> States(const std::vector<QuoteRow>& rows) {
  std::vector<QuoteState> states;
  for (const QuoteRow& row : rows) states.push_back(row.state);
  return states;
}

TEST(QuoteTable, ReadsEveryLineOfAReply) {
  const std::vector<std::string> all = Values();
  const std::vector<std::string> shortValues(all.begin(), all.begin() + 31);  // no time
  const std::string reply = Line("sh600123", Values()) + "var hq_str_sz000404=\"\";\n" +
                            Line("sz000001", Values("10.48", "0.00")) +
                            Line("sz000002", Values("0", "0.00")) + Line("sh600555", shortValues) +
                            Line("sz300750", Values()) +               // not asked for
                            "var hq_str_sh600999=\"澄川,10.50,10.48";  // cut off
  const std::vector<std::string> codes = {"000001", "600123", "000404", "000002",
                                          "600555", "600999", "600777", "600123"};
  const std::vector<QuoteRow> rows = QuoteRowsOfReply(reply, codes);
  ASSERT_EQ(rows.size(), codes.size());
  EXPECT_EQ(States(rows),
            (std::vector<QuoteState>{QuoteState::kNotTraded, QuoteState::kOk, QuoteState::kNoData,
                                     QuoteState::kNotTraded, QuoteState::kFailed,
                                     QuoteState::kFailed, QuoteState::kFailed, QuoteState::kOk}));
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(rows[i].code, codes[i]);
  EXPECT_EQ(rows[0].symbol, "sz000001");
  EXPECT_EQ(rows[5].symbol, "sh600999");

  const QuoteRow& ok = rows[1];
  EXPECT_EQ(ok.fields[kQuoteSymbol], "sh600123");
  EXPECT_EQ(ok.fields[kQuoteName], "澄川科技");
  EXPECT_EQ(ok.fields[kQuotePreviousClose], "10.48");
  EXPECT_EQ(ok.fields[kQuotePrice], "10.55");
  EXPECT_EQ(ok.fields[kQuoteVolume], "1234550");
  EXPECT_EQ(ok.fields[kQuoteBuy1Price], "10.54");
  EXPECT_EQ(ok.fields[kQuoteSell1Volume], "100");
  EXPECT_EQ(ok.fields[kQuoteSell1Price], "10.55");
  EXPECT_EQ(ok.fields[kQuoteSell1Price + 8], "10.59");  // sell 5
  EXPECT_EQ(ok.fields[kQuoteDate], "2024-01-02");
  EXPECT_EQ(ok.fields[kQuoteTime], "15:00:00");
  EXPECT_EQ(ok.extraFields, std::vector<std::string>{"00"});
  EXPECT_EQ(rows[7], ok);
  EXPECT_EQ(rows[4].failure, "the line of sh600555 is no quote line");
  EXPECT_EQ(rows[5].failure, "the line of sh600999 is cut off");
  EXPECT_EQ(rows[6].failure, "the reply holds sz300750");  // the one line not asked for
  // No data and failure carry no values.
  for (size_t i : {2, 4, 5, 6}) EXPECT_TRUE(rows[i].fields[kQuoteName].empty()) << i;
}

// The row of `code`, asked for as `symbol`, from a reply with its header lines: the line of the
// symbol, or else the reply's first line.
QuoteRow RowOfReply(const std::string& code, const std::string& symbol, const std::string& body,
                    const std::string& headers = "") {
  const std::vector<QuoteLine> lines = ReadQuoteLines(QuoteReplyText(body, headers));
  const QuoteLine* line = lines.empty() ? nullptr : &lines.front();
  for (const QuoteLine& each : lines) {
    if (each.symbol == symbol) line = &each;
  }
  return QuoteRowOf(code, symbol, line);
}

TEST(QuoteTable, StatesFollowWhatTheLineShows) {
  // Another time of day for a line: price 0 with a bid but no volume, or with nothing at all.
  const auto at = [](std::string line, const std::string& time) {
    return line.replace(line.find("09:41:45"), 8, time);
  };
  std::string idle = kFundBeforeFirstTrade;
  for (const char* level : {"1.053,1.110,0,0.000,42000,1.053,7500,1.050,0,0.000,0,0.000,0,0.000,"
                            "3100,1.110,100,1.130,2900,1.169,12000,1.170"}) {
    idle.replace(idle.find(level), std::string(level).size(),
                 "0,0,0,0.000,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  }
  std::vector<std::string> utf8Name = Values();
  utf8Name[kQuoteName - 1] = "\xE6\xB5\xA6\xE5\x8F\x91";  // 浦发 in UTF-8
  std::vector<std::string> garbled = Values();
  garbled[kQuotePrice - 1] = "11.56abc";
  std::vector<std::string> noNumbers = Values();
  noNumbers[kQuoteVolume - 1] = "1e999";
  noNumbers[kQuotePreviousClose - 1] = "abc";
  const struct {
    const char* name;
    std::string code, symbol, body, headers;
    QuoteState state;
    std::string nameField, priceCell, failure;
    std::optional<long long> lots;
    bool change;
  } cases[] = {
      {"fund before its first trade", "160922", "sz160922", kFundBeforeFirstTrade, "",
       QuoteState::kNotTraded, "恒生中小", "未成交", "", 0, false},
      {"before the open", "160922", "sz160922", at(kFundBeforeFirstTrade, "09:15:00"), "",
       QuoteState::kNotTraded, "恒生中小", "未开盘", "", 0, false},
      {"nothing quoted before the open", "160922", "sz160922", at(idle, "09:15:00"), "",
       QuoteState::kNotTraded, "恒生中小", "未开盘", "", 0, false},
      {"nothing quoted in the session", "160922", "sz160922", idle, "", QuoteState::kSuspended,
       "恒生中小", "0.000", "", 0, false},
      {"delisted", "600001", "sh600001", kDelistedLine, "", QuoteState::kDelisted, "邯郸钢铁",
       "退市", "", 0, false},
      {"Shanghai index counts lots", "000001", "sh000001", kShanghaiIndexLine, "", QuoteState::kOk,
       "上证指数", "2964.1849", "", 149742107, true},
      {"Shenzhen index counts shares", "399001", "sz399001", Line("sz399001", Values()), "",
       QuoteState::kOk, "澄川科技", "10.55", "", 12346, true},
      {"Beijing", "920371", "bj920371", BeijingLine("bj920371"), "", QuoteState::kOk, "欧福蛋业",
       "9.030", "", 47379, true},
      {"price no number", "600123", "sh600123", Line("sh600123", garbled), "", QuoteState::kFailed,
       "", "", "the line of sh600123 has no price", std::nullopt, false},
      {"values no number", "600123", "sh600123", Line("sh600123", noNumbers), "", QuoteState::kOk,
       "澄川科技", "10.55", "", std::nullopt, false},
      {"another symbol", "600000", "sh600000", Line("sh600004", Values()), "", QuoteState::kFailed,
       "", "", "the reply holds sh600004", std::nullopt, false},
      {"charset utf-8", "600123", "sh600123", Line("sh600123", utf8Name),
       "Server: x\r\nContent-Type: text/javascript; Charset=\"UTF-8\"", QuoteState::kOk, "浦发",
       "10.55", "", 12346, true},
      {"gbk when unlabelled", "600123", "sh600123", Line("sh600123", Values()),
       "Content-Type: text/javascript", QuoteState::kOk, "澄川科技", "10.55", "", 12346, true},
      {"empty line", "600123", "sh600123", "var hq_str_sh600123=\"\";\n", "", QuoteState::kNoData,
       "", "", "", std::nullopt, false},
      {"cut-off line", "600123", "sh600123", "var hq_str_sh600123=\"澄川,10.50,10.48", "",
       QuoteState::kFailed, "", "", "the line of sh600123 is cut off", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QuoteRow row = RowOfReply(c.code, c.symbol, c.body, c.headers);
    EXPECT_EQ(QuoteStateName(row.state), QuoteStateName(c.state));
    EXPECT_EQ(row.fields[kQuoteName], c.nameField);
    EXPECT_EQ(row.failure, c.failure);
    EXPECT_EQ(VolumeLots(row), c.lots);
    EXPECT_EQ(ChangeOf(row).has_value(), c.change);
    if (row.state != QuoteState::kFailed && row.state != QuoteState::kNoData) {
      EXPECT_EQ(QuoteTableCells(row)[2], c.priceCell);
    }
  }
}

TEST(QuoteTable, ReadsLineShapes) {
  const struct {
    const char* name;
    std::string reply;
    std::vector<std::string> symbols;
    std::vector<bool> complete;
  } cases[] = {
      {"empty reply", "", {}, {}},
      {"empty value", "var hq_str_sz000001=\"\";", {"sz000001"}, {true}},
      {"no closing quote", "var hq_str_sz000001=\"a,b", {"sz000001"}, {false}},
      {"cut after the symbol", "var hq_str_sz000001", {}, {}},
      {"symbol with a space skipped", "hq_str_s 1=\"a\";hq_str_sz2=\"b\";", {"sz2"}, {true}},
      {"overlong symbol skipped", "hq_str_" + std::string(17, 'a') + "=\"x\";", {}, {}},
      {"a double-byte name", "hq_str_sh1=\"浦发\";hq_str_sh2=\"x\"", {"sh1", "sh2"}, {true, true}},
      {"a line cut at its line feed",
       "hq_str_sh1=\"a\nhq_str_sh2=\"b\";",
       {"sh1", "sh2"},
       {false, true}},
  };
  for (const auto& c : cases) {
    const std::vector<QuoteLine> lines = ReadQuoteLines(c.reply);
    std::vector<std::string> symbols;
    std::vector<bool> complete;
    for (const QuoteLine& line : lines) {
      symbols.push_back(line.symbol);
      complete.push_back(line.complete);
    }
    EXPECT_EQ(symbols, c.symbols) << c.name;
    EXPECT_EQ(complete, c.complete) << c.name;
  }
  const std::vector<QuoteLine> lines = ReadQuoteLines("hq_str_sh1=\"a,,浦发\";hq_str_sh2=\"b");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].values, (std::vector<std::string>{"a", "", "浦发"}));
  EXPECT_TRUE(lines[1].values.empty());
}

TEST(QuoteTable, ChangeAgainstThePreviousClose) {
  const struct {
    std::string previousClose, price;
    QuoteState state;
    std::optional<double> change, percent;
    QuoteDirection direction;
    std::string changeCell, percentCell;
  } cases[] = {
      {"10.48", "10.55", QuoteState::kOk, 0.07, 0.67, QuoteDirection::kUp, "+0.07", "+0.67%"},
      {"10.48", "10.00", QuoteState::kOk, -0.48, -4.58, QuoteDirection::kDown, "-0.48", "-4.58%"},
      {"10.48", "10.48", QuoteState::kOk, 0, 0, QuoteDirection::kFlat, "0.00", "0.00%"},
      {"1.234", "1.240", QuoteState::kOk, 0.006, 0.49, QuoteDirection::kUp, "+0.006", "+0.49%"},
      {"10.48", "0.00", QuoteState::kNotTraded, {}, {}, QuoteDirection::kNone, "—", "—"},
      {"0.00", "10.00", QuoteState::kOk, {}, {}, QuoteDirection::kNone, "—", "—"},
      {"abc", "10.00", QuoteState::kOk, {}, {}, QuoteDirection::kNone, "—", "—"},
      {"10.48abc", "10.55", QuoteState::kOk, {}, {}, QuoteDirection::kNone, "—", "—"},
      {"191e020000", "50", QuoteState::kOk, {}, {}, QuoteDirection::kNone, "—", "—"},
      {"10.48", "-1e999", QuoteState::kFailed, {}, {}, QuoteDirection::kNone, "", ""},
  };
  for (const auto& c : cases) {
    const std::string label = c.previousClose + " -> " + c.price;
    const QuoteLine line{"sh600123", Values(c.previousClose, c.price), true};
    const QuoteRow row = QuoteRowOf("600123", "sh600123", &line);
    EXPECT_EQ(row.state, c.state) << label;
    const std::optional<QuoteChange> change = ChangeOf(row);
    ASSERT_EQ(change.has_value(), c.change.has_value()) << label;
    if (change) {
      EXPECT_DOUBLE_EQ(change->change, *c.change) << label;
      EXPECT_DOUBLE_EQ(change->percent, *c.percent) << label;
    }
    EXPECT_EQ(DirectionOf(row), c.direction) << label;
    const auto cells = QuoteTableCells(row);
    EXPECT_EQ(cells[3], c.changeCell) << label;
    EXPECT_EQ(cells[4], c.percentCell) << label;
  }
}

TEST(QuoteTable, CellsOfEachState) {
  const QuoteLine whole{"sh600123", Values(), true};
  const QuoteLine empty{"sh600123", {}, true};
  EXPECT_EQ(QuoteTableCells(QuoteRowOf("600123", "sh600123", &whole)),
            (std::array<std::string, kQuoteTableColumns>{"600123", "澄川科技", "10.55", "+0.07",
                                                         "+0.67%", "12346", "1.23亿", "10.54",
                                                         "10.55", "15:00:00"}));
  EXPECT_EQ(QuoteTableCells(QuoteRowOf("600123", "sh600123", &empty)),
            (std::array<std::string, kQuoteTableColumns>{"600123", "无数据"}));
  EXPECT_EQ(QuoteTableCells(QuoteRowOf("600123", "sh600123", nullptr)),
            (std::array<std::string, kQuoteTableColumns>{"600123", "请求失败"}));
  EXPECT_EQ(QuoteTableTitles()[5], "成交量(手)");

  // Amounts: yuan below 1万, then 万 and 亿 with two decimals.
  const struct {
    const char* amount;
    const char* cell;
  } amounts[] = {{"9999", "9999"},
                 {"10000", "1.00万"},
                 {"123456789.00", "1.23亿"},
                 {"99994999", "9999.50万"},
                 {"99999999", "1.00亿"},
                 {"9999.6", "1.00万"},
                 {"", ""}};  // no number: no amount
  for (const auto& a : amounts) {
    std::vector<std::string> values = Values();
    values[kQuoteAmount - 1] = a.amount;
    const QuoteLine line{"sh600123", values, true};
    EXPECT_EQ(QuoteTableCells(QuoteRowOf("600123", "sh600123", &line))[6], a.cell) << a.amount;
  }
}

TEST(QuoteTable, FieldKeysNameEveryField) {
  EXPECT_EQ(QuoteFieldKey(kQuoteSymbol), "");
  EXPECT_EQ(QuoteFieldKey(kQuotePreviousClose), "previousClose");
  EXPECT_EQ(QuoteFieldKey(kQuoteBuy1Volume), "buy1Volume");
  EXPECT_EQ(QuoteFieldKey(kQuoteBuy1Price + 8), "buy5Price");
  EXPECT_EQ(QuoteFieldKey(kQuoteSell1Price), "sell1Price");
  EXPECT_EQ(QuoteFieldKey(kQuoteTime), "time");
  EXPECT_EQ(QuoteFieldKey(kQuoteTime + 1), "");
}

}  // namespace
}  // namespace tenlevel
