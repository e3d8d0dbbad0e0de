// The quote table: quote lines of a several-symbol reply into rows, and the rows' cell texts.

#include "quote/quote_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "market/market_table.h"
#include "quote/public_quote.h"
#include "text/gbk.h"
#include "text/text.h"

namespace tenlevel {
namespace {

// Digits after the decimal point of a number as received ("10.230" has 3).
int DecimalsOf(std::string_view number) {
  const size_t point = number.find('.');
  if (point == std::string_view::npos) return 0;
  size_t digits = 0;
  // Only the digits right after the first point count: "10.230" gives 3, "10." gives 0, and "5"
  // returns 0 early.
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
  // A value that would round to zero at this many decimals is shown as 0: with 2 decimals the
  // threshold is 0.005, so -0.004 prints "0.00", not "-0.00".
  const double shown = std::abs(value) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : value;
  auto [end, error] =
      std::to_chars(text, text + sizeof text, shown, std::chars_format::fixed, decimals);
  // to_chars fails only when the text does not fit the 64-byte buffer; the cell then reads "0".
  if (error != std::errc()) return "0";
  std::string out(text, end);
  return sign && shown > 0 ? "+" + out : out;
}

// Whole yuan below 1万, then 万 and 亿 with two decimals; a value that rounds up to the next unit
// is shown in it ("1.00万", never "10000").
std::string AmountText(double yuan) {
  // The unit is chosen on the magnitude rounded to whole yuan: 9,999.6 prints "1.00万", and
  // 99,999,999 is 9,999.9999万, which rounds to 10,000.00, so it prints "1.00亿".
  const double whole = RoundTo(std::fabs(yuan));
  if (RoundTo(whole / 1e4, 2) >= 1e4) return Fixed(yuan / 1e8, 2, false) + "亿";
  if (whole >= 1e4) return Fixed(yuan / 1e4, 2, false) + "万";
  return Fixed(yuan, 0, false);
}

std::optional<double> FieldNumber(const QuoteRow& row, QuoteField field) {
  return QuoteNumber(row.fields[field]);
}

// China's exchanges keep UTC+8 all year; the opening auction ends at 09:25.
constexpr int kChinaOffsetSeconds = 8 * 3600;
// 9*3600 + 25*60 = 33,900 seconds after midnight.
constexpr int kSessionStartSeconds = 9 * 3600 + 25 * 60;

// Seconds since midnight of an "HH:MM:SS" time; nullopt for any other text.
std::optional<int> SecondsOfDay(std::string_view time) {
  // Needs exactly eight characters with colons at offsets 2 and 5: "09:30:05" gives 34,205, while
  // "9:30:05" or "09:30" give nullopt.
  if (time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    const char* first = time.data() + 3 * i;
    auto [end, error] = std::from_chars(first, first + 2, parts[i]);
    if (error != std::errc() || end != first + 2) return std::nullopt;
  }
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 60) return std::nullopt;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

// The line's own time of day, which is China time; the clock's time in China when the line has
// none, whatever the machine's own zone.
int ChinaSecondsOfDay(std::string_view lineTime) {
  if (std::optional<int> seconds = SecondsOfDay(lineTime)) return *seconds;
  // UTC seconds since the epoch, shifted by eight hours and taken modulo a day: 01:30 UTC is
  // 5,400, plus 28,800 gives 34,200, which is 09:30 in China.
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  return static_cast<int>((now + kChinaOffsetSeconds) % 86400);
}

// True when the line says the stock has left the market: a negative status, or nothing but 0 from
// the open to the last sell level.
bool Delisted(const QuoteRow& row) {
  // The first field after the table's fields is read as a status; only a number below zero counts,
  // and an unreadable one falls through to the zero test.
  if (!row.extraFields.empty()) {
    const std::optional<double> status = QuoteNumber(row.extraFields.front());
    if (status && *status < 0) return true;
  }
  // Every field from the open up to, but not including, the date must read as exactly 0; an empty
  // or non-numeric field means not delisted.
  for (size_t field = kQuoteOpen; field < kQuoteDate; ++field) {
    const std::optional<double> value = QuoteNumber(row.fields[field]);
    if (!value || *value != 0) return false;
  }
  return true;
}

// True for a value that is 0 or absent: no bid, no ask, no volume.
bool Nothing(const QuoteRow& row, QuoteField field) {
  const std::optional<double> value = FieldNumber(row, field);
  return !value || *value == 0;
}

}  // namespace

std::string_view QuoteStateName(QuoteState state) {
  switch (state) {
    case QuoteState::kOk:
      return "ok";
    case QuoteState::kNoData:
      return "noData";
    case QuoteState::kNotTraded:
      return "notTraded";
    case QuoteState::kSuspended:
      return "suspended";
    case QuoteState::kDelisted:
      return "delisted";
    case QuoteState::kFailed:
      return "failed";
  }
  return "";
}

// from_chars must take the whole text, so leading spaces, a "+" or trailing text such as "10.23 "
// give nullopt; "inf" and "nan" are refused by the finiteness test.
std::optional<double> QuoteNumber(std::string_view field) {
  if (field.empty()) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

namespace {

// QuoteRowOf, taking the line's values into the row rather than copying them: `line` is left
// without them.
QuoteRow TakeQuoteRow(std::string_view code, std::string_view symbol, QuoteLine* line) {
  QuoteRow row;
  row.code = code;
  row.symbol = symbol;
  // The checks run in this order; each early return keeps the row's default state, kFailed, with
  // `failure` saying why.
  if (line == nullptr) {
    row.failure = "the reply lacks " + row.symbol;
    return row;
  }
  // QuoteRowsOfReply may hand over another symbol's line when the asked one is missing; that is
  // reported here, never read as this symbol's quote.
  if (line->symbol != row.symbol) {
    row.failure = "the reply holds " + line->symbol;
    return row;
  }
  if (!line->complete) {
    row.failure = "the line of " + row.symbol + " is cut off";
    return row;
  }
  if (line->values.empty()) {
    row.state = QuoteState::kNoData;
    return row;
  }
  // values[i] becomes fields[i + 1], since fields[0] holds the symbol, so at least
  // kQuoteTableFields - 1 values (32 for the 33 keyed fields) are needed.
  if (line->values.size() + 1 < kQuoteTableFields) {
    row.failure = "the line of " + row.symbol + " is no quote line";
    return row;
  }
  const std::optional<double> price = QuoteNumber(line->values[kQuotePrice - 1]);
  if (!price || *price < 0) {
    row.failure = "the line of " + row.symbol + " has no price";
    return row;
  }
  // Values past the table go to extraFields, whose first entry Delisted reads as a status;
  // clearing leaves the line with no values rather than moved-from ones.
  row.fields[kQuoteSymbol] = line->symbol;
  std::move(line->values.begin(), line->values.begin() + (kQuoteTableFields - 1),
            row.fields.begin() + 1);
  row.extraFields.assign(std::make_move_iterator(line->values.begin() + (kQuoteTableFields - 1)),
                         std::make_move_iterator(line->values.end()));
  line->values.clear();
  // With a zero price the line's time decides: before 09:25 it is kNotTraded with beforeOpen set;
  // from then on, kSuspended only when bid, ask and volume are all zero or absent.
  if (Delisted(row)) {
    row.state = QuoteState::kDelisted;
  } else if (*price == 0) {
    const bool begun = ChinaSecondsOfDay(row.fields[kQuoteTime]) >= kSessionStartSeconds;
    const bool idle =
        Nothing(row, kQuoteBid) && Nothing(row, kQuoteAsk) && Nothing(row, kQuoteVolume);
    row.state = begun && idle ? QuoteState::kSuspended : QuoteState::kNotTraded;
    row.beforeOpen = !begun;
  } else {
    row.state = QuoteState::kOk;
  }
  return row;
}

}  // namespace

QuoteRow QuoteRowOf(std::string_view code, std::string_view symbol, const QuoteLine* line) {
  if (line == nullptr) return TakeQuoteRow(code, symbol, nullptr);
  QuoteLine copy = *line;
  return TakeQuoteRow(code, symbol, &copy);
}

std::vector<QuoteRow> QuoteRowsOfReply(std::string_view reply,
                                       const std::vector<std::string>& codes) {
  std::vector<QuoteLine> lines = ReadQuoteLines(reply);
  std::unordered_map<std::string_view, QuoteLine*> bySymbol;
  for (QuoteLine& line : lines) {
    // The first line of each symbol wins, unless it is cut off and a later one is complete; the
    // pointers stay valid because `lines` is not resized afterwards.
    auto [it, added] = bySymbol.try_emplace(line.symbol, &line);
    if (!added && !it->second->complete && line.complete) it->second = &line;
  }
  std::vector<std::string> symbols;
  symbols.reserve(codes.size());
  for (const std::string& code : codes) symbols.push_back(QuoteListSymbol(code));
  const std::unordered_set<std::string_view> asked(symbols.begin(), symbols.end());
  std::vector<QuoteLine*> foreign;
  // Unasked lines go, in reply order, to asked symbols the reply lacks: asked sh600001 and
  // sh600002, a reply of sh600001 and sh600009 makes the second row fail as "the reply holds
  // sh600009".
  for (QuoteLine& line : lines) {
    if (!asked.contains(line.symbol)) foreign.push_back(&line);
  }
  std::vector<QuoteRow> rows;
  rows.reserve(codes.size());
  size_t nextForeign = 0;
  // A symbol asked for twice reads the same line both times, a foreign one included: the later
  // times copy the first time's row.
  std::unordered_map<std::string_view, size_t> rowOfSymbol;
  for (size_t i = 0; i < codes.size(); ++i) {
    const std::string& symbol = symbols[i];
    auto [known, added] = rowOfSymbol.try_emplace(symbol, rows.size());
    if (!added) {
      rows.push_back(rows[known->second]);
      rows.back().code = codes[i];
      continue;
    }
    // Each line reaches TakeQuoteRow at most once, since a repeated symbol copies its earlier row
    // and each foreign line is used once; that lets the values be moved out.
    auto it = bySymbol.find(symbol);
    QuoteLine* line = it != bySymbol.end()           ? it->second
                      : nextForeign < foreign.size() ? foreign[nextForeign++]
                                                     : nullptr;
    rows.push_back(TakeQuoteRow(codes[i], symbol, line));
  }
  return rows;
}

std::string QuoteReplyText(std::string_view body, std::string_view headerLines) {
  // Only a Content-Type header's charset parameter counts, compared case-insensitively with quotes
  // stripped: charset="UTF-8" converts the body to GBK; any other charset, or none, keeps the
  // bytes.
  for (std::string_view header : SplitViews(headerLines, "\r\n")) {
    const size_t colon = header.find(':');
    if (colon == std::string_view::npos ||
        ToLower(Trim(header.substr(0, colon))) != "content-type") {
      continue;
    }
    for (std::string_view parameter : SplitViews(header.substr(colon + 1), ";")) {
      const size_t equals = parameter.find('=');
      if (equals == std::string_view::npos ||
          ToLower(Trim(parameter.substr(0, equals))) != "charset") {
        continue;
      }
      std::string charset = ToLower(Trim(parameter.substr(equals + 1)));
      if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
        charset = charset.substr(1, charset.size() - 2);
      }
      if (charset == "utf-8" || charset == "utf8") return Utf8ToGbk(BytesToText(body));
    }
  }
  return BytesToText(body);
}

std::optional<QuoteChange> ChangeOf(const QuoteRow& row) {
  if (row.state != QuoteState::kOk) return std::nullopt;
  const std::optional<double> base = FieldNumber(row, kQuotePreviousClose);
  const std::optional<double> price = FieldNumber(row, kQuotePrice);
  // Only kOk rows with a positive previous close have a change: 10.00 to 10.23 gives 0.23 (three
  // decimals) and 2.3 percent (two decimals).
  if (!base || !price || *base <= 0) return std::nullopt;
  return QuoteChange{RoundTo(*price - *base, 3), RoundTo((*price - *base) / *base * 100, 2)};
}

QuoteDirection DirectionOf(const QuoteRow& row) {
  const std::optional<QuoteChange> change = ChangeOf(row);
  if (!change) return QuoteDirection::kNone;
  // The sign is that of the change rounded to three decimals, so a move under 0.0005 is kFlat.
  if (change->change > 0) return QuoteDirection::kUp;
  if (change->change < 0) return QuoteDirection::kDown;
  return QuoteDirection::kFlat;
}

std::optional<long long> VolumeLots(const QuoteRow& row) {
  const std::optional<double> volume = FieldNumber(row, kQuoteVolume);
  if (!volume) return std::nullopt;
  const std::optional<Listing> listing = ListingOf(row.symbol);
  // A Shanghai index's volume is taken as lots already; any other volume is shares, divided by 100
  // and rounded: 123,456 shares give 1,235 lots.
  const bool inLots =
      listing && listing->board == Board::kIndex && listing->exchange == Exchange::kShanghai;
  const double lots = inLots ? *volume : RoundTo(*volume / 100);
  if (std::fabs(lots) >= 9e18) return std::nullopt;
  return static_cast<long long>(lots);
}

const std::array<std::string, kQuoteTableColumns>& QuoteTableTitles() {
  static const std::array<std::string, kQuoteTableColumns> titles = {
      "代码", "名称", "现价", "涨跌", "涨跌幅", "成交量(手)", "成交额", "买一", "卖一", "时间"};
  return titles;
}

std::array<std::string, kQuoteTableColumns> QuoteTableCells(const QuoteRow& row) {
  std::array<std::string, kQuoteTableColumns> cells;
  cells[0] = row.code;
  // Failed and no-data rows show only the code and a label; a delisted row adds its name and "退市"
  // and no numbers.
  if (row.state == QuoteState::kNoData || row.state == QuoteState::kFailed) {
    cells[1] = row.state == QuoteState::kNoData ? "无数据" : "请求失败";
    return cells;
  }
  const std::array<std::string, kQuoteTableFields>& f = row.fields;
  cells[1] = f[kQuoteName];
  if (row.state == QuoteState::kDelisted) {
    cells[2] = "退市";
    return cells;
  }
  // A value that is no number shows as an empty cell, never as the text received.
  const auto number = [&f](QuoteField field) {
    return QuoteNumber(f[field]) ? f[field] : std::string();
  };
  cells[2] = row.state == QuoteState::kNotTraded ? (row.beforeOpen ? "未开盘" : "未成交")
                                                 : number(kQuotePrice);
  if (std::optional<QuoteChange> change = ChangeOf(row)) {
    // The change keeps the precision of its inputs, clamped to 2..3: "10.230" against "10.00"
    // gives 3, so 0.23 prints "+0.230"; the percent always has two decimals.
    const int decimals =
        std::clamp(std::max(DecimalsOf(f[kQuotePrice]), DecimalsOf(f[kQuotePreviousClose])), 2, 3);
    cells[3] = Fixed(change->change, decimals, true);
    cells[4] = Fixed(change->percent, 2, true) + "%";
  } else {
    // With no change, kSuspended shows "停牌" in both cells; not-traded rows, and kOk rows without a
    // usable previous close, show "—".
    cells[3] = cells[4] = row.state == QuoteState::kSuspended ? "停牌" : "—";
  }
  const std::optional<long long> lots = VolumeLots(row);
  cells[5] = lots ? IntToText(*lots) : std::string();
  const std::optional<double> amount = FieldNumber(row, kQuoteAmount);
  cells[6] = amount ? AmountText(*amount) : std::string();
  cells[7] = number(kQuoteBuy1Price);
  cells[8] = number(kQuoteSell1Price);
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
  // Field 0, the symbol, has an empty key, as does any index past the table.
  return field < kQuoteTableFields ? kKeys[field] : std::string_view();
}

}  // namespace tenlevel
