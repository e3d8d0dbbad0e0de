/*
 * Checks CsvField and CsvText. CsvField quotes a field only when it holds a comma, quote, line
 * break, or leading or trailing space, and doubles any inner quotes. It puts an apostrophe before
 * text a spreadsheet would read as a formula, unless the text reads as a plain number or percent.
 * CsvText joins fields with commas and ends each row with CRLF.
 */
#include "text/csv.h"

#include <gtest/gtest.h>

namespace tenlevel {
namespace {

TEST(Csv, QuotesOnlyWhereNeeded) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {"", ""},
      {"10.50", "10.50"},
      {"买盘", "买盘"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\r\nnext", "\"line\r\nnext\""},
      {"line\nnext", "\"line\nnext\""},
      {" padded", "\" padded\""},
      {"padded ", "\"padded \""},
      {"in side", "in side"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(Csv, FormulasOpenAsTextButNumbersStay) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {"-1.25", "-1.25"},    {"+3%", "+3%"},    {"-0.52%", "-0.52%"},
      {"-", "'-"},           {"=1+2", "'=1+2"}, {"@SUM(A1)", "'@SUM(A1)"},
      {"+cmd|x", "'+cmd|x"}, {"-2+3", "'-2+3"}, {"=a,b", "\"'=a,b\""},
      {"\tx", "'\tx"},       {"1=1", "1=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(Csv, RowsEndWithCrLf) {
  EXPECT_EQ(CsvText({}), "");
  // An empty row still gets its own CRLF, and a row of two empty fields becomes a single comma.
  EXPECT_EQ(CsvText({{"序号", "时间"}, {"1", "a,b"}, {}, {"", ""}}),
            "序号,时间\r\n1,\"a,b\"\r\n\r\n,\r\n");
}

}  // namespace
}  // namespace tenlevel
