#include "record/code_poll.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "queries/service_request.h"
#include "queries/ten_levels.h"
#include "runtime/worker_context.h"
#include "text/text.h"
#include "web/com_web_request.h"
#include "web/web_outcome.h"

namespace tenlevel::record {
namespace {

// Page requests a fill may send beyond twice the page count page 1 gave: a day that outgrows
// that adds pages faster than they can be read.
constexpr int kSparePageRequests = 16;

// The market's clock is China's: UTC+8 all year.
constexpr std::chrono::hours kMarketOffset{8};

// How one request ended: a usable reply, a failure after every retry, or a stop.
enum class Ended { kUsable, kFailed, kStopped };

// One request with its retries. The first reply that arrived and was not usable is added to
// `poll`'s raw replies (it is something the service sent; its retries mostly repeat it, and one
// kept per request bounds what a poll holds); the usable one is returned in `usable`.
template <typename Usable>
Ended Request(const Settings& settings, RequestSession& session, const FormFields& fields,
              PollCounters& counters, PolledReply& usable, CodePoll& poll, Usable isUsable) {
  // No redirect is followed, so the key in the body can only ever reach the service URL.
  HttpRequest request = ComRequest(settings.serviceUrl, 1, ServiceBody(fields, settings.accessKey));
  request.redirects = Redirects::kNone;
  request.session = &session;
  std::chrono::milliseconds backOff = kFirstBackOff;
  std::chrono::milliseconds waited{0};
  bool keptFailure = false;
  for (;;) {
    HttpReply reply = SendRequest(request);
    const WebOutcome& outcome = reply.outcome;
    std::string bytes = BytesToText(reply.body);
    if (outcome.failure == WebFailure::kCancelled || StopRequested()) return Ended::kStopped;
    usable.receivedAt = MarketStamp();
    if (outcome.failure == WebFailure::kNone) ++counters.replies;
    if (outcome.Succeeded() && isUsable(BytesToText(bytes))) {
      ++counters.usable;
      usable.body = std::move(bytes);
      return Ended::kUsable;
    }
    ++counters.failures;
    if (!bytes.empty() && !keptFailure) {
      keptFailure = true;
      PolledReply failed = usable;
      failed.body = std::move(bytes);
      failed.trades.clear();
      failed.keep = true;
      poll.replies.push_back(std::move(failed));
    }
    // A 4xx is the service's answer to the request itself (a wrong key, an unknown code):
    // asking again within the round would get the same.
    const bool refused = outcome.status >= 400 && outcome.status < 500;
    if (refused || waited == kLastBackOff) return Ended::kFailed;
    if (!SleepFor(backOff)) return Ended::kStopped;
    waited = backOff;
    backOff = std::min(backOff * 2, kLastBackOff);
  }
}

// A real-time reply is usable when it is empty (no trade yet) or holds a record.
bool TicksUsable(std::string_view text) { return text.empty() || Find(text, "|") > 0; }

bool PageUsable(std::string_view text) {
  TickTrades page;
  return ReadTickPageReply(text, page);
}

bool BookUsable(std::string_view text) { return TenLevelSegments(text).has_value(); }

// The trade number of a record as an integer; nullopt when field1 is no plain number.
std::optional<long long> TradeNumber(const RecordedTrade& trade) {
  const std::optional<double> number = PlainDecimal(trade.field1);
  if (!number || *number < 0 || *number != static_cast<double>(static_cast<long long>(*number))) {
    return std::nullopt;
  }
  return static_cast<long long>(*number);
}

// A real-time reply whose trades are none of the held ones and are all numbered below the highest
// number stored for the day: the market numbers its trades afresh, it began the day again. Sets
// `poll.restart` then.
void CheckNumbering(const std::vector<RecordedTrade>& trades, RecordStore& store, CodePoll& poll) {
  std::optional<long long> newest;
  for (const RecordedTrade& trade : trades) {
    if (store.IsStored(poll.code, poll.day, trade)) return;
    const std::optional<long long> number = TradeNumber(trade);
    if (!number) return;
    newest = std::max(newest.value_or(0), *number);
  }
  const std::optional<long long> highest = store.HighestTradeNumber(poll.code, poll.day);
  if (newest && highest && *newest < *highest) {
    poll.restart = "the trades are numbered up to " + std::to_string(*newest) + ", below the " +
                   std::to_string(*highest) + " stored, and none of them is stored";
  }
}

// Reads the pages from page 1 until one joins the stored trades or the day's first trade is read;
// adds them to `poll`. False when the fill did not complete (`stopped` tells a stop apart).
bool FillGap(const std::string& code, const std::string& day, const Settings& settings,
             RequestSession& session, RecordStore& store, PollCounters& counters, CodePoll& poll,
             bool& stopped) {
  int budget = 1;
  for (int page = 1; page <= budget; ++page) {
    const std::string pageText = std::to_string(page);
    PolledReply reply{"page", page};
    const Ended ended = Request(settings, session, {{"zb", code}, {"page", pageText}}, counters,
                                reply, poll, PageUsable);
    if (ended != Ended::kUsable) {
      stopped = ended == Ended::kStopped;
      return false;
    }
    TickTrades content;
    ReadTickPageReply(BytesToText(reply.body), content);
    reply.trades = std::move(content.trades);
    reply.keep = !content.whole;
    const bool joined = !reply.trades.empty() && store.IsStored(code, day, reply.trades.back());
    // The day's opening trade is read: the stored trades of the day, which have no hole, begin
    // with it unless the market began the day again.
    if (!joined && page == content.pageCount && !reply.trades.empty() &&
        store.HighestTradeNumber(code, day) && !store.IsStoredOn(code, day, reply.trades.back())) {
      poll.restart = "the day's opening trade differs from the one stored";
      return false;
    }
    poll.replies.push_back(std::move(reply));
    // A page count below the page asked for: the day it belonged to is gone.
    if (content.pageCount < page) return false;
    if (joined || page == content.pageCount) return true;
    if (page == 1) budget = 2 * content.pageCount + kSparePageRequests;
  }
  return false;
}

// Drops the trades of a fill that did not complete; the raw replies stay.
void KeepRawOnly(CodePoll& poll) {
  for (PolledReply& reply : poll.replies) {
    reply.trades.clear();
    reply.keep = true;
  }
}

}  // namespace

std::string MarketStamp() {
  const auto now = std::chrono::system_clock::now() + kMarketOffset;
  const time_t seconds = std::chrono::system_clock::to_time_t(now);
  const long long millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  tm local{};
  gmtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return text;
}

bool PollCode(const std::string& code, const std::string& day, const Settings& settings,
              RequestSession& session, RecordStore& store, PollCounters& counters, CodePoll& poll) {
  poll = CodePoll{code, day};
  PolledReply ticks{"ticks"};
  const Ended ticksEnded =
      Request(settings, session, {{"zb", code}}, counters, ticks, poll, TicksUsable);
  if (ticksEnded == Ended::kStopped) return false;
  bool filled = false;
  if (ticksEnded == Ended::kUsable) {
    TickTrades content = ReadTicksReply(BytesToText(ticks.body));
    ticks.trades = std::move(content.trades);
    ticks.keep = !content.whole;
    const bool gap = !ticks.trades.empty() && !store.IsStored(code, day, ticks.trades.back());
    if (gap) CheckNumbering(ticks.trades, store, poll);
    if (!poll.restart.empty()) return true;
    poll.replies.insert(poll.replies.begin(), std::move(ticks));
    bool stopped = false;
    filled = !gap || FillGap(code, day, settings, session, store, counters, poll, stopped);
    if (!poll.restart.empty()) return true;
    if (!filled) {
      if (stopped) return false;
      KeepRawOnly(poll);
    }
  }
  PolledReply book{"ten"};
  const Ended bookEnded =
      Request(settings, session, {{"two", code}}, counters, book, poll, BookUsable);
  if (bookEnded == Ended::kStopped) return false;
  if (bookEnded == Ended::kUsable) poll.books.push_back({book.receivedAt, std::move(book.body)});
  poll.succeeded = filled && bookEnded == Ended::kUsable;
  return true;
}

}  // namespace tenlevel::record
