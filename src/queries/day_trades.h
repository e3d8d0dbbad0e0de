#pragma once
// The day's trades of one code, assembled from every page of the paged tick query
// ("&zb=CODE&page=N": "COUNT^^record/record/...", newest first), in time order, without duplicates
// and without gaps even while new trades push records from one page to the next.
//
// A trade's identity is its record without the first field. The first field is the record's place
// in the list, which every new trade moves on by one; the rest holds the trade's number, its time
// to the millisecond and the numbers of the buy and the sell order it matched. Two orders match at
// most once (a match uses up at least one of them), so no two trades of a day share that text.
//
// Why the assembly loses nothing: the history only grows at its newest end, so a page fetched
// later shows the same or newer records than it would have earlier. Pages fetched one after
// another, each asked for once the previous reply is in, therefore overlap or touch: never a gap.
// The pages are split into at most kDayPageWorkers runs of consecutive pages, each fetched in that
// way on a connection of its own; two neighbouring runs both fetch the page where they meet, and
// the two copies of that page must share a trade (or be equal), which proves the runs join. When
// they do not (more than a page of trades arrived meanwhile), the earlier run goes on page by page
// until it meets the later one. The run that reaches the oldest page follows the page count as it
// grows, so records pushed past the last page are still fetched.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "queries/trade_ids.h"
#include "replies/trade.h"
#include "settings/settings.h"
#include "web/web_outcome.h"

namespace tenlevel {

// The most page requests in flight at once, each on its own kept-alive connection.
inline constexpr int kDayPageWorkers = 4;

// One tick page as the assembly reads it.
struct TickPage {
  int pageCount = 0;  // the header before "^^"
  // The reply; the records' identities are views into it, valid while a copy of this pointer is.
  std::shared_ptr<const std::string> text;
  // The page's usable records, newest first: (identity, trade).
  std::vector<std::pair<std::string_view, Trade>> records;
  int skipped = 0;  // records without a usable time, price or volume
};

// The time of day of a record's time field "HH:MM:SS" or "HH:MM:SS.mmm" (one to three digits after
// the point), in milliseconds since midnight; -1 when it is not such a time. Pure.
int32_t TimeOfDayMs(std::string_view clock);

// Reads a tick page reply (ReadPagedTicks). The page count must be 1 to 9 digits, else false. A
// record with fewer than 6 fields is no trade, and time, price and volume are its 3rd, 4th and 5th
// fields; a record whose time, price or volume is not a number is counted in `skipped`. The page
// keeps the reply (TickPage::text). Pure.
bool ParseTickPage(std::string reply, TickPage& page);

// The assembled trades of one code's day. A value: copy it freely. Not thread-safe; a fetch reads
// the one it is given and returns a new one.
class DayTrades {
 public:
  DayTrades() = default;

  // The code the trades belong to (GBK, as asked); "" before the first fetch.
  const std::string& Code() const { return code_; }
  // The trades in time order; trades of the same millisecond keep the service's order.
  const std::vector<Trade>& Trades() const { return trades_; }
  // The page count the service gave when these trades were fetched.
  int Pages() const { return pages_; }

 private:
  friend class DayFetcher;
  std::string code_;
  std::vector<Trade> trades_;
  TradeIds ids_;
  int pages_ = 0;
};

// Progress of a fetch: page replies in so far, of the requests the fetch plans (which may grow).
using DayFetchProgress = std::function<void(int done, int total)>;

struct DayFetchResult {
  // True when every page needed came back and was read; `day` then holds the whole day.
  bool ok = false;
  // On success the day's trades; on failure the `known` trades exactly as given (never a part of a
  // day passed as the whole).
  DayTrades day;
  // When not ok, what failed (GBK): "page 7: HTTP 503", "page 7: HTTP 403: <the service's text>",
  // "page 2: not a tick page: <the service's text>", "page 9: the service now has 3 pages", or
  // "cancelled" after a stop request.
  std::string failure;
  int failedPage = 0;      // the page that failed; 0 when none (or on a stop)
  WebOutcome outcome;      // how the failed page's request went; of the last request when ok
  int requests = 0;        // page requests sent
  int newTrades = 0;       // trades this fetch added to `known`
  int skippedRecords = 0;  // records of the fetched pages that were no usable trade
};

// Fetches the day's trades of `code` from the data service. The first page comes first, for the
// page count; the rest follow in runs, at most kDayPageWorkers requests in flight, each run on
// one kept-alive connection of its own. Every request is a POST of ServiceBody (code and page
// percent-encoded, so no typed text can add a field) that follows no redirect, so the access key
// never goes anywhere but the service URL.
//
// When `known` holds trades of the same code, only what can have changed is fetched: from page 1
// on until a page holds a known trade. Known trades that the service no longer has (a new day
// began) are dropped, and the day is the fetched one alone.
//
// `progress` is called on the calling thread, before the first request and after each reply. A
// stop request of the calling worker (worker_context.h) aborts every request in flight and ends
// the fetch as "cancelled". Any page that fails fails the whole fetch: the requests still in
// flight are aborted and the result names the page and why. Blocking: call on a worker thread,
// never the GUI thread. Thread-safe (each call has its own connections); `known` is only read.
DayFetchResult FetchDayTrades(std::string_view code, const Settings& settings,
                              const DayTrades& known = {}, const DayFetchProgress& progress = {});

}  // namespace tenlevel
