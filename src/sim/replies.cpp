#include "sim/replies.h"

#include <charconv>
#include <chrono>
#include <vector>

#include "market/market_table.h"
#include "replies/book_figures.h"
#include "replies/field_lists.h"
#include "replies/quote_lines.h"
#include "replies/tick_replies.h"

namespace tenlevel {
namespace {

void AppendInt(std::string& out, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// A price is never negative: three decimals on a tick finer than a fen, else two.
void AppendPrice(std::string& out, int64_t ticks, int tickMilli) {
  const int64_t milli = ticks * tickMilli;
  AppendInt(out, milli / 1000);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + milli % 1000 / 100));
  out.push_back(static_cast<char>('0' + milli % 100 / 10));
  if (tickMilli % 10 != 0) out.push_back(static_cast<char>('0' + milli % 10));
}

// Whole yuan as an integer; otherwise the thousandths it needs, without trailing zeros.
void AppendYuan(std::string& out, int64_t milli) {
  AppendInt(out, milli / 1000);
  int64_t rest = milli % 1000;
  if (rest == 0) return;
  out.push_back('.');
  for (int64_t place = 100; rest > 0; place /= 10) {
    out.push_back(static_cast<char>('0' + rest / place));
    rest %= place;
  }
}

void AppendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

std::string IntText(int64_t value) {
  std::string out;
  AppendInt(out, value);
  return out;
}

// Field texts written one after another, handed out as the records of a tick reply once all are
// written (a view into the text is only safe when it no longer grows).
class TickFieldTexts {
 public:
  explicit TickFieldTexts(size_t records) {
    text_.reserve(records * 64);
    fieldEnds_.reserve(records * 9);
    recordEnds_.reserve(records);
  }

  // Where the next field's text goes.
  std::string& Text() { return text_; }
  void EndField() { fieldEnds_.push_back(text_.size()); }
  void EndRecord() { recordEnds_.push_back(fieldEnds_.size()); }
  size_t Records() const { return recordEnds_.size(); }

  // id|HH:MM:SS.mmm|price|shares|amount|buyOrderNo|sellOrderNo|dir, as fields of the record being
  // written.
  void AddTick(const Tick& tick, int tickMilli) {
    AppendInt(text_, tick.id);
    EndField();
    text_ += SessionClock(tick.timeMs, true);
    EndField();
    AppendPrice(text_, tick.price, tickMilli);
    EndField();
    AppendInt(text_, int64_t{tick.lots} * 100);
    EndField();
    // The size figure is a whole number of yuan, as the client reads it; a 0.001 tick's exact
    // amount is rounded half up.
    AppendInt(text_, (tick.amountMilli + 500) / 1000);
    EndField();
    AppendInt(text_, tick.buyOrderNo);
    EndField();
    AppendInt(text_, tick.sellOrderNo);
    EndField();
    text_.push_back(tick.buy ? '2' : '1');
    EndField();
  }

  // The records written, as views into this object's text; valid while it lives unchanged.
  TickRecords Records(bool endsInSeparator) const {
    TickRecords records;
    std::vector<std::string_view> fields;
    size_t field = 0;
    size_t start = 0;
    for (size_t recordEnd : recordEnds_) {
      fields.clear();
      for (; field < recordEnd; ++field) {
        fields.push_back(std::string_view(text_).substr(start, fieldEnds_[field] - start));
        start = fieldEnds_[field];
      }
      records.Add(fields, false);
    }
    records.SetEndsInSeparator(endsInSeparator);
    return records;
  }

 private:
  std::string text_;
  std::vector<size_t> fieldEnds_;   // the end of each field in text_
  std::vector<size_t> recordEnds_;  // the number of fields written by the end of each record
};

// price|orders|lots|v1|...|vN, the volumes in shares; "0.00|0|0" for a level without orders (an
// empty section would read as no section at all).
std::vector<std::string> QueueSection(int32_t price, const BookLevel& level, int tickMilli) {
  const size_t shown = std::min(level.orders.size(), static_cast<size_t>(kQueueShown));
  std::vector<std::string> fields;
  fields.reserve(3 + shown);
  fields.push_back(PriceText(level.orders.empty() ? 0 : price, tickMilli));
  fields.push_back(IntText(static_cast<int64_t>(level.orders.size())));
  fields.push_back(IntText(level.totalLots));
  for (size_t i = 0; i < shown; ++i) fields.push_back(IntText(int64_t{level.orders[i]} * 100));
  return fields;
}

// A page field is a number only when it is one to nine ASCII digits.
int ParsePage(std::string_view text) {
  if (text.empty() || text.size() > 9) return 0;
  int page = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    page = page * 10 + (c - '0');
  }
  return page;
}

}  // namespace

std::string SessionClock(int32_t timeMs, bool withMillis) {
  constexpr int32_t kMorningMs = 2 * 3600 * 1000;
  return DayClock(timeMs < kMorningMs ? (9 * 3600 + 30 * 60) * 1000 + timeMs
                                      : 13 * 3600 * 1000 + timeMs - kMorningMs,
                  withMillis);
}

std::string DayClock(int32_t sinceMidnightMs, bool withMillis) {
  const int32_t seconds = sinceMidnightMs / 1000;
  std::string out;
  AppendTwoDigits(out, seconds / 3600);
  out.push_back(':');
  AppendTwoDigits(out, seconds / 60 % 60);
  out.push_back(':');
  AppendTwoDigits(out, seconds % 60);
  if (withMillis) {
    const int32_t millis = sinceMidnightMs % 1000;
    out.push_back('.');
    out.push_back(static_cast<char>('0' + millis / 100));
    AppendTwoDigits(out, millis % 100);
  }
  return out;
}

std::string TradingDate(int dayIndex) {
  using namespace std::chrono;
  sys_days day = year{2024} / January / 2;
  for (int i = 0; i < dayIndex; ++i) {
    do {
      day += days{1};
    } while (weekday{day} == Saturday || weekday{day} == Sunday);
  }
  const year_month_day ymd{day};
  std::string out;
  AppendInt(out, static_cast<int>(ymd.year()));
  out.push_back('-');
  AppendTwoDigits(out, static_cast<int>(static_cast<unsigned>(ymd.month())));
  out.push_back('-');
  AppendTwoDigits(out, static_cast<int>(static_cast<unsigned>(ymd.day())));
  return out;
}

static_assert(kBookLevels == kBookFigureLevels);

std::string TenLevelsReply(const StockState& stock) {
  // Written through the typed book, which the recorder also stores books by and the replay writes
  // them back with: a book of the simulator is stored typed and served back byte for byte.
  const int tick = stock.tickMilli;
  BookFigures book;
  book.code = stock.code;
  book.name = stock.name;
  book.priceDecimals = tick % 10 != 0 ? 3 : 2;
  book.prevClose = int64_t{stock.prevClose} * tick;
  book.field3 = int64_t{stock.open} * tick;
  book.field4 = int64_t{stock.high} * tick;
  book.field5 = int64_t{stock.low} * tick;
  book.price = int64_t{stock.last} * tick;
  book.limitUp = int64_t{stock.limitUp} * tick;
  book.limitDown = int64_t{stock.limitDown} * tick;
  book.trade = {int64_t{stock.last} * tick, stock.lastLots};
  const auto level = [tick](int32_t price, const BookLevel& level) {
    return BookLevelFigures{level.orders.empty() ? 0 : int64_t{price} * tick, level.totalLots};
  };
  for (int i = 0; i < kBookLevels; ++i) {
    book.bids[i] = level(stock.bestBid - i, stock.bids[i]);
    book.asks[i] = level(stock.bestAsk + i, stock.asks[i]);
  }
  return WriteBookFigures(book);
}

std::string OrderQueueReply(const StockState& stock) {
  const BasicFieldLists<std::string> sections = {
      QueueSection(stock.bestBid, stock.bids[0], stock.tickMilli),
      QueueSection(stock.bestAsk, stock.asks[0], stock.tickMilli)};
  return WriteOrderQueue(sections);
}

std::string BigOrdersReply(const StockState& stock) {
  BasicFieldLists<std::string> records;
  for (auto it = stock.ticks.rbegin();
       it != stock.ticks.rend() && records.size() < static_cast<size_t>(kBigOrdersPerReply); ++it) {
    if (it->amountMilli < kBigOrderYuan * 1000) continue;
    records.push_back({SessionClock(it->timeMs, false), PriceText(it->price, stock.tickMilli),
                       IntText(it->lots), it->buy ? "买盘" : "卖盘"});
  }
  return WriteBigOrders(records);
}

std::string TicksReply(const StockState& stock) {
  constexpr size_t kRecords = kTicksPerReply;
  TickFieldTexts texts(kRecords);
  for (auto it = stock.ticks.rbegin(); it != stock.ticks.rend() && texts.Records() < kRecords;
       ++it) {
    texts.AddTick(*it, stock.tickMilli);
    texts.EndRecord();
  }
  RealTimeTicks reply;
  reply.records = texts.Records(false);
  return WriteRealTimeTicks(reply);
}

std::string TickPageReply(const StockState& stock, std::string_view pageText) {
  const int64_t total = static_cast<int64_t>(stock.ticks.size());
  const int64_t pages = std::max<int64_t>(1, (total + kTicksPerPage - 1) / kTicksPerPage);
  int64_t page = ParsePage(pageText);
  if (page < 1 || page > pages) page = 1;
  TickFieldTexts texts(kTicksPerPage);
  AppendInt(texts.Text(), pages);
  const size_t countLength = texts.Text().size();
  texts.Text() += "^^";
  // Each record is its place in the list and a real-time record; the first begins with the header.
  const int64_t first = (page - 1) * kTicksPerPage;
  const int64_t last = std::min(total, first + kTicksPerPage);
  for (int64_t n = first; n < last; ++n) {
    AppendInt(texts.Text(), n + 1);
    texts.EndField();
    texts.AddTick(stock.ticks[static_cast<size_t>(total - 1 - n)], stock.tickMilli);
    texts.EndRecord();
  }
  PagedTicks reply;
  // Every record ends in "/", so a page of a single record still holds a "/".
  reply.records = texts.Records(true);
  if (reply.records.Empty()) {
    reply.pageCount = std::string_view(texts.Text()).substr(0, countLength);
  } else {
    reply.pageCount = reply.records.Fields(0)[0].substr(0, countLength);
  }
  return WritePagedTicks(reply);
}

QuoteFigures DayFigures(const StockState& stock, std::string_view date, std::string_view time) {
  QuoteFigures figures;
  figures.symbol = QuoteSymbolOf(stock.code).value_or(stock.code);
  figures.name = stock.name;
  figures.tickMilli = stock.tickMilli;
  figures.open = stock.open;
  figures.prevClose = stock.prevClose;
  figures.last = stock.last;
  figures.high = stock.high;
  figures.low = stock.low;
  figures.volume = stock.volumeShares;
  figures.amountMilli = stock.amountMilli;
  figures.date = date;
  figures.time = time;
  return figures;
}

std::string QuoteLineOf(const StockState& stock) {
  const std::string date = TradingDate(stock.dayIndex);
  const std::string time = SessionClock(stock.nowMs, false);
  QuoteFigures figures = DayFigures(stock, date, time);
  if (stock.ticks.empty()) {  // nothing traded yet today (or at all, when suspended)
    figures.open = figures.last = figures.high = figures.low = 0;
  }
  for (size_t i = 0; i < figures.bids.size(); ++i) {
    const int32_t step = static_cast<int32_t>(i);
    const BookLevel& bid = stock.bids[i];
    const BookLevel& ask = stock.asks[i];
    figures.bids[i] = {bid.orders.empty() ? 0 : stock.bestBid - step, bid.totalLots};
    figures.asks[i] = {ask.orders.empty() ? 0 : stock.bestAsk + step, ask.totalLots};
  }
  return QuoteLineOf(figures);
}

std::string QuoteLineOf(const QuoteFigures& figures) {
  const int tick = figures.tickMilli;
  QuoteLine line;
  line.symbol = figures.symbol;
  line.complete = true;
  std::vector<std::string>& values = line.values;
  values.reserve(33);
  values.emplace_back(figures.name);
  for (int32_t price : {figures.open, figures.prevClose, figures.last, figures.high, figures.low,
                        figures.bids[0].price, figures.asks[0].price}) {
    values.push_back(PriceText(price, tick));
  }
  values.push_back(IntText(figures.volume));
  values.push_back(YuanText(figures.amountMilli));
  for (const auto* side : {&figures.bids, &figures.asks}) {
    for (const QuoteFigures::Level& level : *side) {
      values.push_back(IntText(level.lots * 100));
      values.push_back(PriceText(level.price, tick));
    }
  }
  values.emplace_back(figures.date);
  values.emplace_back(figures.time);
  values.emplace_back(figures.status);
  return WriteQuoteLine(line);
}

std::string EmptyQuoteLine(std::string_view symbol) {
  return WriteQuoteLine(QuoteLine{std::string(symbol), {}, true});
}

std::string PriceText(int64_t ticks, int tickMilli) {
  std::string out;
  AppendPrice(out, ticks, tickMilli);
  return out;
}

std::string YuanText(int64_t milli) {
  std::string out;
  AppendYuan(out, milli);
  return out;
}

}  // namespace tenlevel
