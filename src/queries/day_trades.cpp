#include "queries/day_trades.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "queries/service_log.h"
#include "queries/service_request.h"
#include "queries/tick_rows.h"
#include "replies/tick_replies.h"
#include "runtime/worker_context.h"
#include "text/text.h"
#include "web/com_web_request.h"
#include "web/request_session.h"

namespace tenlevel {
namespace {

// A run shorter than this does not pay for the page it shares with its neighbour.
constexpr int kMinRunPages = 3;
// Requests a fetch may send beyond twice the page count it began with. A day that outgrows that
// adds pages faster than they can be read, and its oldest page would never be reached.
constexpr int kSpareRequests = 2 * kDayPageWorkers + 8;
constexpr int kMaxPageDigits = 9;

// Digits only, 1 to kMaxPageDigits of them; -1 otherwise.
int PageNumberOf(std::string_view text) {
  if (text.empty() || text.size() > kMaxPageDigits) return -1;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Reads "HH" of "HH:" at `at` (two digits below `limit`); -1 otherwise.
int TwoDigits(std::string_view text, size_t at, int limit) {
  if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' ||
      text[at + 1] > '9') {
    return -1;
  }
  const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return value < limit ? value : -1;
}

// One page reply as fetched, and by which run.
struct Snapshot {
  int page = 0;
  int run = 0;
  TickPage content;
};

bool Overlaps(const TickPage& page, const TradeIds& ids) {
  return std::any_of(page.records.begin(), page.records.end(),
                     [&](const auto& record) { return ids.Contains(record.first); });
}

// Two copies of the same page join when they share a trade, or when neither holds one.
bool Joined(const TickPage& a, const TickPage& b) {
  if (a.records.empty() && b.records.empty()) return true;
  TradeIds ids;
  for (const auto& record : a.records) ids.Insert(record.first);
  return Overlaps(b, ids);
}

// One page request and what came of it.
struct PageReply {
  bool ok = false;
  TickPage page;
  std::string failure;  // GBK, without the "page N: " in front
  WebOutcome outcome;
};

PageReply FetchPage(std::string_view code, int page, const Settings& settings,
                    RequestSession& session) {
  PageReply reply;
  const std::string pageText = std::to_string(page);
  const std::string body = ServiceBody({{"zb", code}, {"page", pageText}}, settings.accessKey);
  // No redirect is followed, so the key in the body can only ever reach the service URL.
  // The raw decoding reads the bytes up to the first zero byte, as every tick reply is read.
  HttpRequest request = ComRequest(settings.serviceUrl, 1, body);
  request.redirects = Redirects::kNone;
  request.session = &session;
  HttpReply sent = SendRequest(request);
  reply.outcome = std::move(sent.outcome);
  std::string text = BytesToText(sent.body);
  if (!reply.outcome.Succeeded()) {
    reply.failure = WebFailurePhrase(reply.outcome);
    const std::string words = ServiceTextOf(text);
    if (!words.empty()) reply.failure += (reply.failure.empty() ? "" : ": ") + words;
  } else if (!ParseTickPage(std::move(text), reply.page)) {
    const std::string& kept = *reply.page.text;
    reply.failure = kept.empty() ? "empty reply" : "not a tick page: " + ServiceTextOf(kept);
  } else if (reply.page.pageCount < page) {
    // A service answers a page past its end with another page; the day it held is gone.
    reply.failure = "the service now has " + std::to_string(reply.page.pageCount) + " pages";
  } else {
    reply.ok = true;
  }
  return reply;
}

}  // namespace

int32_t TimeOfDayMs(std::string_view clock) {
  if (clock.size() < 8 || clock[2] != ':' || clock[5] != ':') return -1;
  const int hours = TwoDigits(clock, 0, 24);
  const int minutes = TwoDigits(clock, 3, 60);
  const int seconds = TwoDigits(clock, 6, 60);
  if (hours < 0 || minutes < 0 || seconds < 0) return -1;
  int millis = 0;
  if (clock.size() > 8) {
    const std::string_view fraction = clock.substr(9);
    if (clock[8] != '.' || fraction.empty() || fraction.size() > 3) return -1;
    for (size_t i = 0; i < 3; ++i) {
      const char c = i < fraction.size() ? fraction[i] : '0';
      if (c < '0' || c > '9') return -1;
      millis = millis * 10 + (c - '0');
    }
  }
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

bool ParseTickPage(std::string replyText, TickPage& page) {
  page = TickPage{};
  page.text = std::make_shared<const std::string>(std::move(replyText));
  const PagedTicks read = ReadPagedTicks(*page.text);
  if (!read.pageCount) return false;
  page.pageCount = PageNumberOf(*read.pageCount);
  if (page.pageCount < 1) return false;
  const TickRecords& records = read.records;
  page.records.reserve(records.Size());
  for (size_t i = 0; i < records.Size(); ++i) {
    const std::span<const std::string_view> fields = records.Fields(i);
    if (fields.size() < 6) continue;  // no trade, by the paged tick rules
    const TickFields tick = TickFieldsOf(fields, 1);
    const int32_t time = TimeOfDayMs(tick.time);
    const std::optional<double> price = PlainDecimal(tick.price);
    const int volume = PageNumberOf(tick.volume);
    if (time < 0 || !price || volume < 0) {
      ++page.skipped;
      continue;
    }
    // The identity is the rest of the record after its first field, the record's place, which
    // new trades move on. The fields are views into the reply, so the record's text runs from the
    // second field to the end of the last, and a bar that ends it.
    const char* end = fields.back().data() + fields.back().size() + (records.EndsInBar(i) ? 1 : 0);
    page.records.emplace_back(std::string_view(fields[1].data(), end - fields[1].data()),
                              Trade{time, *price, volume});
  }
  return true;
}

// One fetch from its first request to its result. The runs' threads share `mutex_`'s fields.
class DayFetcher {
 public:
  DayFetcher(std::string_view code, const Settings& settings, const DayTrades& known,
             const DayFetchProgress& progress)
      : code_(code), settings_(settings), known_(known), progress_(progress) {
    if (known_.code_ == code_) knownIds_ = &known_.ids_;
  }

  DayFetchResult Run() {
    // Every request of the fetch, on this thread and on the runs', answers one stop source: the
    // calling worker's stop request and a failed page both end all of them.
    std::stop_callback relay(CurrentStopToken(), [this] { stop_.request_stop(); });
    WorkerScope scope(stop_.get_token());
    sessions_.push_back(std::make_unique<RequestSession>());
    planned_ = 1;
    Report(0);
    const TickPage* first = FetchInto(1, 0, *sessions_[0]);
    if (first == nullptr) return Finish();
    Report(1);
    if (knownIds_ != nullptr && Overlaps(*first, *knownIds_)) return Finish();
    {
      std::lock_guard lock(mutex_);
      budget_ = 2 * first->pageCount + kSpareRequests;
    }
    const int last = LastPageToPlan(*first);
    if (last >= 2) {
      RunPages(last);
      JoinRuns();
    }
    return Finish();
  }

 private:
  // The pages that can hold trades newer than the known ones: up to the one that held the newest
  // known trade when page 1 was read (its records were on page 1 when page 1 was full). The
  // oldest run goes on past it until it meets a known trade, so an estimate that falls short
  // costs requests, never trades.
  int LastPageToPlan(const TickPage& first) const {
    const int pages = first.pageCount;
    const int knownCount = knownIds_ == nullptr ? 0 : static_cast<int>(knownIds_->Size());
    const int pageSize = static_cast<int>(first.records.size()) + first.skipped;
    if (pages == 1 || knownCount == 0 || pageSize == 0) return pages;
    return std::clamp(pages - (knownCount - 1) / pageSize, 2, pages);
  }

  // Fetches pages 2..last in runs of consecutive pages, one thread and connection per run, two
  // neighbouring runs sharing the page where they meet; waits for all of them.
  void RunPages(int last) {
    const int pages = last - 1;
    runs_ = std::clamp(pages / kMinRunPages, 1, kDayPageWorkers);
    for (int run = 0; run <= runs_; ++run) runStarts_.push_back(2 + run * (last - 2) / runs_);
    runStarts_.back() = last;
    while (static_cast<int>(sessions_.size()) < runs_) {
      sessions_.push_back(std::make_unique<RequestSession>());
    }
    {
      std::lock_guard lock(mutex_);
      planned_ += pages + (runs_ - 1);
      running_ = runs_;
    }
    const std::stop_token token = stop_.get_token();
    std::vector<std::jthread> threads;
    for (int run = 0; run < runs_; ++run) {
      threads.emplace_back([this, run, token] {
        WorkerScope scope(token);
        FetchRun(run);
        std::lock_guard lock(mutex_);
        --running_;
        changed_.notify_all();
      });
    }
    // Progress is told here, on the calling thread, as the replies come in.
    int told = 1;
    std::unique_lock lock(mutex_);
    while (running_ > 0) {
      changed_.wait(lock, [&] { return running_ == 0 || done_ != told; });
      told = done_;
      lock.unlock();
      Report(told);
      lock.lock();
    }
  }

  // One run: its pages in order, each asked for once the previous reply is in. The oldest run
  // follows the page count to the last page, or stops at a page that holds a known trade.
  void FetchRun(int run) {
    const bool oldest = run == runs_ - 1;
    for (int page = runStarts_[run];; ++page) {
      const TickPage* content = FetchInto(page, run, *sessions_[run]);
      if (content == nullptr) return;
      if (page < runStarts_[run + 1]) continue;
      if (!oldest) return;
      if (page >= content->pageCount || (knownIds_ != nullptr && Overlaps(*content, *knownIds_))) {
        return;
      }
      std::lock_guard lock(mutex_);
      ++planned_;
    }
  }

  // Where two runs meet, their copies of the shared page must join; if they do not, the earlier
  // run goes on page by page until a page shares a trade with the later runs (or the known ones),
  // or the last page is read.
  void JoinRuns() {
    for (int run = 0; run + 1 < runs_ && !stop_.stop_requested(); ++run) {
      const int shared = runStarts_[run + 1];
      const TickPage* earlier = nullptr;
      const TickPage* later = nullptr;
      for (const Snapshot& snapshot : snapshots_) {
        if (snapshot.page == shared && snapshot.run == run) earlier = &snapshot.content;
        if (snapshot.page == shared && snapshot.run == run + 1) later = &snapshot.content;
      }
      if (earlier == nullptr || later == nullptr || Joined(*earlier, *later)) continue;
      // Only runs that do not join need the later runs' trades (thousands on a full day).
      TradeIds laterIds = knownIds_ != nullptr ? *knownIds_ : TradeIds{};
      for (const Snapshot& snapshot : snapshots_) {
        if (snapshot.run > run) {
          for (const auto& record : snapshot.content.records) laterIds.Insert(record.first);
        }
      }
      for (int page = shared + 1, pages = earlier->pageCount; page <= pages; ++page) {
        {
          std::lock_guard lock(mutex_);
          ++planned_;
        }
        const TickPage* content = FetchInto(page, run, *sessions_[run]);
        if (content == nullptr) return;
        Report(requests_);
        if (Overlaps(*content, laterIds)) break;
        pages = content->pageCount;
      }
    }
  }

  // Fetches one page and keeps its reply, which stays where it is for the rest of the fetch; null
  // (with the failure recorded, and every other request stopped) when the page failed or the
  // fetch is stopping.
  const TickPage* FetchInto(int page, int run, RequestSession& session) {
    {
      std::lock_guard lock(mutex_);
      if (sent_ >= budget_) Fail(page, "the day grows faster than its pages can be read", {});
      if (stop_.stop_requested()) return nullptr;
      ++sent_;
    }
    PageReply reply = FetchPage(code_, page, settings_, session);
    std::lock_guard lock(mutex_);
    ++requests_;
    ++done_;
    lastOutcome_ = reply.outcome;
    if (progress_) changed_.notify_all();  // RunPages tells the progress; without it, it waits
    if (!reply.ok) {
      Fail(page, reply.failure, reply.outcome);
      return nullptr;
    }
    snapshots_.push_back({page, run, std::move(reply.page)});
    return &snapshots_.back().content;
  }

  // Records the first failure and stops every other request. A request aborted because the fetch
  // was already stopping is no failure of its own. Call with `mutex_` held.
  void Fail(int page, const std::string& failure, const WebOutcome& outcome) {
    if (!stop_.stop_requested() && failedPage_ == 0) {
      failedPage_ = page;
      failure_ = "page " + std::to_string(page) + ": " + failure;
      failedOutcome_ = outcome;
    }
    stop_.request_stop();
  }

  void Report(int done) {
    if (!progress_) return;
    int planned = 0;
    {
      std::lock_guard lock(mutex_);
      planned = std::max(planned_, done);
    }
    progress_(done, planned);
  }

  DayFetchResult Finish() {
    DayFetchResult result;
    result.requests = requests_;
    for (const Snapshot& snapshot : snapshots_) result.skippedRecords += snapshot.content.skipped;
    if (failedPage_ != 0 || stop_.stop_requested()) {
      result.day = known_;
      result.failedPage = failedPage_;
      result.failure = failedPage_ != 0 ? failure_ : "cancelled";
      result.outcome = failedPage_ != 0 ? failedOutcome_ : lastOutcome_;
      if (failedPage_ == 0) result.outcome.failure = WebFailure::kCancelled;
      return result;
    }
    result.ok = true;
    result.outcome = lastOutcome_;
    result.day = Assemble(result.newTrades);
    return result;
  }

  // The known trades (when the fetched pages reach them) and every fetched trade once, in time
  // order. The pages are walked from the oldest to the newest, each page's records oldest first,
  // so trades of the same millisecond keep the service's order through the stable sort.
  DayTrades Assemble(int& added) {
    std::vector<Snapshot*> walk;
    size_t records = 0;
    for (Snapshot& snapshot : snapshots_) {
      walk.push_back(&snapshot);
      records += snapshot.content.records.size();
    }
    std::stable_sort(walk.begin(), walk.end(),
                     [](const Snapshot* a, const Snapshot* b) { return a->page > b->page; });
    bool reachesKnown = false;
    if (knownIds_ != nullptr) {
      for (const Snapshot* snapshot : walk) reachesKnown |= Overlaps(snapshot->content, *knownIds_);
    }
    DayTrades day;
    day.code_ = code_;
    if (reachesKnown) {
      day.trades_ = known_.trades_;
      day.ids_ = known_.ids_;
    }
    day.ids_.Reserve(day.ids_.Size() + records);
    day.trades_.reserve(day.trades_.size() + records);
    for (Snapshot* snapshot : walk) {
      day.pages_ = std::max(day.pages_, snapshot->content.pageCount);
      const auto& pageRecords = snapshot->content.records;
      for (auto it = pageRecords.rbegin(); it != pageRecords.rend(); ++it) {
        if (!day.ids_.Insert(it->first)) continue;
        day.trades_.push_back(it->second);
        ++added;
      }
    }
    std::stable_sort(day.trades_.begin(), day.trades_.end(),
                     [](const Trade& a, const Trade& b) { return a.timeMs < b.timeMs; });
    return day;
  }

  const std::string code_;
  const Settings& settings_;
  const DayTrades& known_;
  const DayFetchProgress& progress_;
  const TradeIds* knownIds_ = nullptr;
  std::stop_source stop_;
  std::vector<std::unique_ptr<RequestSession>> sessions_;
  int runs_ = 0;
  std::vector<int> runStarts_;  // run r fetches runStarts_[r] to runStarts_[r + 1]

  std::mutex mutex_;  // guards what follows while runs are running
  std::condition_variable changed_;
  std::deque<Snapshot> snapshots_;  // in the order the replies came; never moved
  int running_ = 0;
  int planned_ = 0;
  int done_ = 0;
  int sent_ = 0;
  int requests_ = 0;
  int budget_ = 1;  // page 1's request, then as set from the page count it gives
  int failedPage_ = 0;
  std::string failure_;
  WebOutcome failedOutcome_;
  WebOutcome lastOutcome_;
};

DayFetchResult FetchDayTrades(std::string_view code, const Settings& settings,
                              const DayTrades& known, const DayFetchProgress& progress) {
  return DayFetcher(code, settings, known, progress).Run();
}

}  // namespace tenlevel
