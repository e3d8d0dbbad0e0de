#include "sim/replies.h"

#include <charconv>
#include <chrono>
#include <vector>

#include "replies/tick_replies.h"
#include "sim/universe.h"

namespace tenlevel {
namespace {

void AppendInt(std::string& out, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendPrice(std::string& out, int64_t fen) {
  AppendInt(out, fen / 100);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + fen % 100 / 10));
  out.push_back(static_cast<char>('0' + fen % 10));
}

void AppendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

void AppendLevel(std::string& out, int32_t priceFen, int64_t lots) {
  AppendPrice(out, priceFen);
  out.push_back('/');
  AppendInt(out, lots);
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
  void AddTick(const Tick& tick) {
    AppendInt(text_, tick.id);
    EndField();
    text_ += SessionClock(tick.timeMs, true);
    EndField();
    AppendPrice(text_, tick.priceFen);
    EndField();
    AppendInt(text_, int64_t{tick.lots} * 100);
    EndField();
    AppendInt(text_, tick.amountYuan);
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

void AppendQueueSection(std::string& out, int32_t priceFen, const BookLevel& level) {
  AppendPrice(out, priceFen);
  out.push_back('|');
  AppendInt(out, static_cast<int64_t>(level.orders.size()));
  out.push_back('|');
  AppendInt(out, level.totalLots);
  const size_t shown = std::min(level.orders.size(), static_cast<size_t>(kQueueShown));
  for (size_t i = 0; i < shown; ++i) {
    out.push_back('|');
    AppendInt(out, int64_t{level.orders[i]} * 100);
  }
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

std::string TenLevelsReply(const StockState& stock) {
  std::string out;
  out.reserve(320);
  out += stock.code;
  out.push_back(',');
  out += stock.name;
  for (int32_t fen : {stock.prevCloseFen, stock.openFen, stock.highFen, stock.lowFen, stock.lastFen,
                      stock.limitUpFen, stock.limitDownFen}) {
    out.push_back(',');
    AppendPrice(out, fen);
  }
  out.push_back('|');
  for (int i = 0; i < kBookLevels; ++i) {
    if (i > 0) out.push_back(',');
    AppendLevel(out, stock.bestBidFen - i, stock.bids[i].totalLots);
  }
  out.push_back('[');
  AppendLevel(out, stock.lastFen, stock.lastLots);
  out.push_back(']');
  for (int i = 0; i < kBookLevels; ++i) {
    if (i > 0) out.push_back(',');
    AppendLevel(out, stock.bestAskFen + i, stock.asks[i].totalLots);
  }
  return out;
}

std::string OrderQueueReply(const StockState& stock) {
  std::string out;
  out.reserve(800);
  AppendQueueSection(out, stock.bestBidFen, stock.bids[0]);
  out += "||||";
  AppendQueueSection(out, stock.bestAskFen, stock.asks[0]);
  return out;
}

std::string BigOrdersReply(const StockState& stock) {
  std::string out;
  int count = 0;
  for (auto it = stock.ticks.rbegin(); it != stock.ticks.rend() && count < kBigOrdersPerReply;
       ++it) {
    if (it->amountYuan < kBigOrderYuan) continue;
    if (count++ > 0) out.push_back('|');
    out += SessionClock(it->timeMs, false);
    out.push_back(',');
    AppendPrice(out, it->priceFen);
    out.push_back(',');
    AppendInt(out, it->lots);
    out.push_back(',');
    out += it->buy ? "买盘" : "卖盘";
  }
  return out;
}

std::string TicksReply(const StockState& stock) {
  constexpr size_t kRecords = kTicksPerReply;
  TickFieldTexts texts(kRecords);
  for (auto it = stock.ticks.rbegin(); it != stock.ticks.rend() && texts.Records() < kRecords;
       ++it) {
    texts.AddTick(*it);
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
    texts.AddTick(stock.ticks[static_cast<size_t>(total - 1 - n)]);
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
  figures.code = stock.code;
  figures.name = stock.name;
  figures.openFen = stock.openFen;
  figures.prevCloseFen = stock.prevCloseFen;
  figures.lastFen = stock.lastFen;
  figures.highFen = stock.highFen;
  figures.lowFen = stock.lowFen;
  figures.volumeShares = stock.volumeShares;
  figures.amountYuan = stock.amountYuan;
  figures.date = date;
  figures.time = time;
  return figures;
}

std::string QuoteLineOf(const StockState& stock) {
  const std::string date = TradingDate(stock.dayIndex);
  const std::string time = SessionClock(stock.nowMs, false);
  QuoteFigures figures = DayFigures(stock, date, time);
  for (size_t i = 0; i < figures.bids.size(); ++i) {
    const int32_t step = static_cast<int32_t>(i);
    figures.bids[i] = {stock.bestBidFen - step, stock.bids[i].totalLots};
    figures.asks[i] = {stock.bestAskFen + step, stock.asks[i].totalLots};
  }
  return QuoteLineOf(figures);
}

std::string QuoteLineOf(const QuoteFigures& figures) {
  std::string out;
  out.reserve(400);
  out += "var hq_str_";
  out += MarketPrefix(figures.code);
  out += figures.code;
  out += "=\"";
  out += figures.name;
  for (int32_t fen : {figures.openFen, figures.prevCloseFen, figures.lastFen, figures.highFen,
                      figures.lowFen, figures.bids[0].priceFen, figures.asks[0].priceFen}) {
    out.push_back(',');
    AppendPrice(out, fen);
  }
  out.push_back(',');
  AppendInt(out, figures.volumeShares);
  out.push_back(',');
  AppendInt(out, figures.amountYuan);
  for (const auto* side : {&figures.bids, &figures.asks}) {
    for (const QuoteFigures::Level& level : *side) {
      out.push_back(',');
      AppendInt(out, level.lots * 100);
      out.push_back(',');
      AppendPrice(out, level.priceFen);
    }
  }
  out.push_back(',');
  out += figures.date;
  out.push_back(',');
  out += figures.time;
  out += ",00\";\n";
  return out;
}

std::string EmptyQuoteLine(std::string_view symbol) {
  std::string out = "var hq_str_";
  out += symbol;
  out += "=\"\";\n";
  return out;
}

}  // namespace tenlevel
