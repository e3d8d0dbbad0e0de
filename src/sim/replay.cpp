/*
 * Answers the simulated service's data and quote requests from a recording, at a moment moving
 * from a start time by a speed factor times a clock. Each request reads the moment once and takes
 * the code's latest book at that moment. Before the first book, from the opening auction on, it
 * takes the day's last book cut down to its all-day figures. It adds the trades up to the moment
 * and passes the StockState to the simulator's reply builders. Each lookup reports found, unknown
 * or unreadable, which become the normal reply, the unknown-code reply or a 500 reply.
 */
#include "sim/replay.h"

#include <algorithm>
#include <cmath>

#include "market/stock_code.h"
#include "sim/market_quotes.h"
#include "sim/replies.h"

namespace tenlevel {
namespace {

// 23:59:59.999, the last moment a replay can reach; StockAt also uses it to fetch the day's latest
// book.
constexpr int64_t kLastMsOfDay = 24 * 3600 * 1000 - 1;

// A status 500 with its standard text, keeping the request's kind and code.
SimReply UnreadableReply(std::string kind, std::string code) {
  return SimReply{500, HttpErrorText(500), std::move(kind), std::move(code)};
}

}  // namespace

// The start defaults to the day's first trade. The speed is clamped to [0, kMaxReplaySpeed], and 0
// freezes the moment. Reading recording_ in startMs_'s initializer needs recording_ declared
// first, as members initialize in declaration order.
ReplayResponder::ReplayResponder(std::unique_ptr<Recording> recording, ReplayOptions options)
    : recording_(std::move(recording)),
      startMs_(options.startMs.value_or(recording_->FirstMomentMs())),
      speed_(std::clamp(options.speed, 0.0, kMaxReplaySpeed)),
      clock_(options.clock ? std::move(options.clock) : WallClock()) {}

int32_t ReplayResponder::MomentMs() const {
  // The clock reading is added to a time in milliseconds. Example: start 34,200,000 (09:30), speed
  // 2, clock 1,500 gives 34,203,000.
  const double moment = startMs_ + speed_ * static_cast<double>(clock_());
  // Rounded to the nearest millisecond, then kept within the day.
  return static_cast<int32_t>(std::clamp<int64_t>(std::llround(moment), 0, kLastMsOfDay));
}

ReplayResponder::Lookup ReplayResponder::BookAt(std::string_view code, int32_t momentMs,
                                                std::string& book, StockState& stock,
                                                BookPrices& prices) {
  // Only a six-digit code can name a stock; nothing else reaches the database.
  if (!IsStockCode(code)) return Lookup::kUnknown;
  std::optional<std::string> body;
  // False from the recording means the database could not be read, which is distinct from there
  // being no book.
  if (!recording_->BookAt(code, momentMs, body)) return Lookup::kUnreadable;
  // A body that is not a book (a failure the recorder kept) tells nothing of the stock.
  if (!body || !ReadBook(*body, stock, prices)) return Lookup::kUnknown;
  // The stock carries the code as requested.
  stock.code = code;
  book = std::move(*body);
  return Lookup::kFound;
}

ReplayResponder::Lookup ReplayResponder::StockAt(std::string_view code, int32_t momentMs,
                                                 std::string& book, StockState& stock,
                                                 BookPrices& prices, bool& booked) {
  Lookup found = BookAt(code, momentMs, book, stock, prices);
  // Set only for a book at the moment itself, not for the day's-last-book fallback below.
  booked = found == Lookup::kFound;
  // Before the opening auction there is no fallback, so the code stays unknown.
  if (found == Lookup::kUnknown && momentMs >= kOpeningAuctionClockMs) {
    // No book yet: the day's latest tells what holds all day; the trades tell the rest.
    std::string later;
    // Only `stock` and `prices` are kept from this lookup, and cleared right after; the later body
    // in `later` is dropped.
    found = BookAt(code, static_cast<int32_t>(kLastMsOfDay), later, stock, prices);
    if (found == Lookup::kFound) KeepDayFigures(stock, prices);
  }
  if (found != Lookup::kFound) return found;
  std::vector<RecordedTrade> trades;
  // A read failure of the trades turns even a found book into an unreadable reply.
  if (!recording_->TradesUpTo(code, momentMs, trades)) return Lookup::kUnreadable;
  AddTrades(trades, stock);
  stock.nowMs = momentMs;
  return Lookup::kFound;
}

SimReply ReplayResponder::AnswerData(std::string_view accessKey, std::string_view body) {
  DataQuery query = ReadDataQuery(accessKey, body);
  SimReply& reply = query.reply;
  if (reply.status != 200) return reply;
  const int32_t moment = MomentMs();
  std::string book;
  StockState stock;
  BookPrices prices;
  bool booked = false;
  // "two" answers with the raw book alone, without trades or the fallback; every other kind goes
  // through StockAt.
  Lookup found = reply.kind == "two" ? BookAt(reply.code, moment, book, stock, prices)
                                     : StockAt(reply.code, moment, book, stock, prices, booked);
  // The order queue shows a book: none before the first.
  if (reply.kind == "wt" && found == Lookup::kFound && !booked) found = Lookup::kUnknown;
  if (found == Lookup::kUnknown) return UnknownCodeReply(reply.kind, reply.code);
  if (found == Lookup::kUnreadable) return UnreadableReply(reply.kind, reply.code);
  if (reply.kind == "two") {
    reply.body = std::move(book);
  } else if (reply.kind == "wt") {
    reply.body = OrderQueueReply(stock);
  } else if (reply.kind == "da") {
    reply.body = BigOrdersReply(stock);
  } else if (reply.kind == "zb") {
    reply.body = TicksReply(stock);
  } else {
    // Any other kind gets a tick page, at the page the query asked for.
    reply.body = TickPageReply(stock, query.page);
  }
  return reply;
}

std::string ReplayResponder::AnswerQuotes(std::string_view symbols) {
  const int32_t moment = MomentMs();
  // One moment and one time text for every symbol of the request, so all lines show the same
  // instant.
  const std::string time = DayClock(moment, false);
  return AnswerQuoteList(symbols, [&](std::string_view symbol, std::string& out) {
    const std::optional<std::string_view> code = StockCodeOfSymbol(symbol);
    std::string book;
    StockState stock;
    BookPrices prices;
    bool booked = false;
    if (!code || StockAt(*code, moment, book, stock, prices, booked) != Lookup::kFound) {
      return false;
    }
    // The day and `time` both outlive the figures, which QuoteLineOf uses at once.
    out += QuoteLineOf(RecordedQuoteFigures(stock, prices, recording_->Day(), time));
    return true;
  });
}

}  // namespace tenlevel
