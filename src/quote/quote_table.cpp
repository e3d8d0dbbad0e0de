// The quote table: quote lines of a several-symbol reply into rows, and the rows' cell texts.

#include "quote/quote_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "quote/public_quote.h"
#include "text/text.h"

namespace tenlevel {
namespace {

// Digits after the decimal point of a number as received ("10.230" has 3).
int DecimalsOf(std::string_view number) {
  const size_t point = number.find('.');
  if (point == std::string_view::npos) return 0;
  size_t digits = 0;
  while (point + 1 + digits < number.size() && number[point + 1 + digits] >= '0' &&
         number[point + 1 + digits] <= '9') {
    ++digits;
  }
  return static_cast<int>(digits);
}

// `value` with `decimals` decimals, a "+" before a positive one when `sign`; never "-0.00". Written
// with to_chars, since the window's process runs in the user's locale, whose decimal point may be
// a comma.
std::string Fixed(double value, int decimals, bool sign) {
  char text[64];
  const double shown = std::abs(value) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : value;
  auto [end, error] =
      std::to_chars(text, text + sizeof text, shown, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  std::string out(text, end);
  return sign && shown > 0 ? "+" + out : out;
}

// Whole yuan below 1万, then 万 and 亿 with two decimals; a value that rounds up to the next unit
// is shown in it ("1.00万", never "10000").
std::string AmountText(double yuan) {
  const double whole = RoundTo(std::fabs(yuan));
  if (RoundTo(whole / 1e4, 2) >= 1e4) return Fixed(yuan / 1e8, 2, false) + "亿";
  if (whole >= 1e4) return Fixed(yuan / 1e4, 2, false) + "万";
  return Fixed(yuan, 0, false);
}

double FieldNumber(const QuoteRow& row, QuoteField field) {
  return TextToNumber(row.fields[field]);
}

}  // namespace

QuoteRow QuoteRowOf(std::string_view code, const QuoteLine* line) {
  QuoteRow row;
  row.code = code;
  row.symbol = QuoteListSymbol(code);
  if (line == nullptr || !line->complete) return row;
  if (line->values.size() + 1 < kQuoteTableFields) {
    row.state = QuoteState::kNoData;
    return row;
  }
  row.fields[kQuoteSymbol] = line->symbol;
  for (size_t field = 1; field < kQuoteTableFields; ++field) {
    row.fields[field] = line->values[field - 1];
  }
  row.extraFields.assign(line->values.begin() + (kQuoteTableFields - 1), line->values.end());
  // A value that reads as 0, or as no finite number (a garbled "1e999"), gives no change.
  const auto unusable = [&row](QuoteField field) {
    const double value = FieldNumber(row, field);
    return value == 0 || !std::isfinite(value);
  };
  const bool suspended = unusable(kQuotePrice) || unusable(kQuotePreviousClose);
  row.state = suspended ? QuoteState::kSuspended : QuoteState::kOk;
  return row;
}

std::vector<QuoteRow> QuoteRowsOfReply(std::string_view reply,
                                       const std::vector<std::string>& codes) {
  const std::vector<QuoteLine> lines = ReadQuoteLines(reply);
  std::map<std::string_view, const QuoteLine*> bySymbol;
  for (const QuoteLine& line : lines) {
    auto [it, added] = bySymbol.try_emplace(line.symbol, &line);
    if (!added && !it->second->complete && line.complete) it->second = &line;
  }
  std::vector<QuoteRow> rows;
  rows.reserve(codes.size());
  for (const std::string& code : codes) {
    auto it = bySymbol.find(QuoteListSymbol(code));
    rows.push_back(QuoteRowOf(code, it == bySymbol.end() ? nullptr : it->second));
  }
  return rows;
}

std::optional<QuoteChange> ChangeOf(const QuoteRow& row) {
  if (row.state != QuoteState::kOk) return std::nullopt;
  const double base = FieldNumber(row, kQuotePreviousClose);
  const double price = FieldNumber(row, kQuotePrice);
  if (!std::isfinite(base) || !std::isfinite(price) || base == 0) return std::nullopt;
  return QuoteChange{RoundTo(price - base, 3), RoundTo((price - base) / base * 100, 2)};
}

QuoteDirection DirectionOf(const QuoteRow& row) {
  const std::optional<QuoteChange> change = ChangeOf(row);
  if (!change) return QuoteDirection::kNone;
  if (change->change > 0) return QuoteDirection::kUp;
  if (change->change < 0) return QuoteDirection::kDown;
  return QuoteDirection::kFlat;
}

long long VolumeLots(const QuoteRow& row) {
  const double lots = RoundTo(FieldNumber(row, kQuoteVolume) / 100);
  return std::isfinite(lots) ? static_cast<long long>(lots) : 0;
}

const std::array<std::string, kQuoteTableColumns>& QuoteTableTitles() {
  static const std::array<std::string, kQuoteTableColumns> titles = {
      "代码", "名称", "现价", "涨跌", "涨跌幅", "成交量(手)", "成交额", "买一", "卖一", "时间"};
  return titles;
}

std::array<std::string, kQuoteTableColumns> QuoteTableCells(const QuoteRow& row) {
  std::array<std::string, kQuoteTableColumns> cells;
  cells[0] = row.code;
  if (row.state == QuoteState::kNoData || row.state == QuoteState::kFailed) {
    cells[1] = row.state == QuoteState::kNoData ? "无数据" : "请求失败";
    return cells;
  }
  const std::array<std::string, kQuoteTableFields>& f = row.fields;
  cells[1] = f[kQuoteName];
  cells[2] = f[kQuotePrice];
  if (std::optional<QuoteChange> change = ChangeOf(row)) {
    const int decimals =
        std::clamp(std::max(DecimalsOf(f[kQuotePrice]), DecimalsOf(f[kQuotePreviousClose])), 2, 3);
    cells[3] = Fixed(change->change, decimals, true);
    cells[4] = Fixed(change->percent, 2, true) + "%";
  } else {
    cells[3] = cells[4] = FieldNumber(row, kQuotePrice) == 0 ? "停牌" : "—";
  }
  cells[5] = IntToText(VolumeLots(row));
  cells[6] = AmountText(FieldNumber(row, kQuoteAmount));
  cells[7] = f[kQuoteBuy1Price];
  cells[8] = f[kQuoteSell1Price];
  cells[9] = f[kQuoteTime];
  return cells;
}

std::string_view QuoteFieldKey(size_t field) {
  static constexpr std::string_view kKeys[kQuoteTableFields] = {
      "",           "name",        "open",       "previousClose", "price",      "high",
      "low",        "bid",         "ask",        "volume",        "amount",     "buy1Volume",
      "buy1Price",  "buy2Volume",  "buy2Price",  "buy3Volume",    "buy3Price",  "buy4Volume",
      "buy4Price",  "buy5Volume",  "buy5Price",  "sell1Volume",   "sell1Price", "sell2Volume",
      "sell2Price", "sell3Volume", "sell3Price", "sell4Volume",   "sell4Price", "sell5Volume",
      "sell5Price", "date",        "time"};
  return field < kQuoteTableFields ? kKeys[field] : std::string_view();
}

}  // namespace tenlevel
