#include "record/recorder.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "quote/quote_fetch.h"
#include "record/schema.h"
#include "runtime/worker_context.h"
#include "web/url.h"

namespace tenlevel::record {
namespace {

constexpr std::chrono::seconds kJoinSlice{1};

// A quote line's date as the day: "YYYY-MM-DD".
bool IsDay(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

uintmax_t FileBytes(const std::string& path) {
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(path, error);
  return error ? 0 : bytes;
}

void RemoveSqliteFiles(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ignored);
}

}  // namespace

Recorder::Recorder(RecorderOptions options, RecorderObserver observer)
    : options_(std::move(options)),
      observer_(std::move(observer)),
      identity_(IsClickHouseUrl(options_.dbPath) ? NewRecorderIdentity() : ""),
      storePath_(identity_.empty() ? options_.dbPath : QueuePath(identity_)) {}

bool Recorder::OpenStore(std::string& error) {
  std::string reason;
  const StoreOptions storeOptions{options_.programVersion, options_.settings.serviceUrl,
                                  options_.keepReplies};
  if (identity_.empty()) {
    store_ = RecordStore::Open(storePath_, storeOptions, reason);
    // The file's identity is taken once it is open: from then on the path must name it.
    if (store_ && !watch_.Take(storePath_, reason)) store_.reset();
    if (!store_) error = options_.dbPath + ": " + reason;
    return store_ != nullptr;
  }
  std::optional<ClickHouseTarget> target = ParseClickHouseUrl(options_.dbPath, reason);
  std::error_code made;
  if (target && storePath_.empty()) reason = "no folder for the queue: HOME is not set";
  if (target && !storePath_.empty()) {
    std::filesystem::create_directories(std::filesystem::path(storePath_).parent_path(), made);
    if (made) reason = "cannot make the queue's folder: " + made.message();
  }
  if (target && !storePath_.empty() && !made) {
    store_ = RecordStore::Open(storePath_, storeOptions, reason);
    if (!store_) reason = storePath_ + ": " + reason;
  }
  if (store_) {
    // The service URL as the SQLite meta keeps it: without what could be a secret.
    std::string serviceUrl = WithoutUserinfo(options_.settings.serviceUrl);
    serviceUrl = serviceUrl.substr(0, serviceUrl.find_first_of("?#"));
    const std::vector<std::pair<std::string, std::string>> meta = {
        {"schema_version", std::to_string(kSchemaVersion)},
        {"program_version", options_.programVersion},
        {"service_url", serviceUrl},
        {"time_zone", kMarketTimeZone},
        {"host", RecorderHost()},
        {"pid", std::to_string(getpid())},
        {"started_at", MarketStamp()},
        {"store_url", options_.dbPath},
    };
    const ClickHouseLogin login{options_.settings.recordUser, options_.settings.recordPassword};
    // Locked first: no other recorder takes it for a queue left behind.
    queueLock_ = QueueLock::Take(storePath_, reason);
    if (queueLock_) {
      queue_ = ClickHouseQueue::Open(storePath_, ClickHouseClient(*target, login), identity_, meta,
                                     reason);
    }
    // The queue is watched as a recording is: rounds in it are not yet on the server.
    if (queue_ && !watch_.Take(storePath_, reason)) queue_.reset();
    if (queue_) {
      store_->SetListener(queue_.get());
      SendLeftQueues(*target, login);
    }
  }
  if (!queue_) {
    store_.reset();
    queueLock_.reset();
    if (!storePath_.empty()) RemoveSqliteFiles(storePath_);
    error = options_.dbPath + ": " + reason;
    return false;
  }
  return true;
}

void Recorder::SendLeftQueues(const ClickHouseTarget& target, const ClickHouseLogin& login) {
  for (const std::string& path : OtherQueueFiles(storePath_)) {
    long long sent = 0;
    std::string reason;
    if (SendQueueFile(path, ClickHouseClient(target, login), sent, reason)) {
      startNotes_.push_back("sent " + std::to_string(sent) + " rows of " + path +
                            ", left by an earlier recorder");
    } else if (sent > 0 || reason != kQueueInUse) {
      // A queue in use is its recorder's to send; any other is told, with the way to send it.
      startNotes_.push_back(path + ": " + reason + "; not sent (tenlevel-cli record --send-queue " +
                            path + " --db " + options_.dbPath + " sends it once it can be)");
    }
  }
}

bool Recorder::SendQueue() {
  if (!queue_ || queue_->SendRound()) {
    waiting_ = 0;
    return true;
  }
  waiting_ = queue_->Waiting();
  if (queue_->FileFailed()) {
    std::lock_guard lock(mutex_);
    error_ = options_.dbPath + ": " + queue_->Error() +
             "; recording stopped: the rounds not sent are kept in " + storePath_ +
             ", sent from there by a later start";
    return false;
  }
  const uintmax_t bytes = FileBytes(storePath_) + FileBytes(storePath_ + "-wal");
  if (bytes <= options_.queueLimit) return true;
  std::lock_guard lock(mutex_);
  error_ = options_.dbPath + ": " + queue_->Error() + "; the queue " + storePath_ + " passed " +
           std::to_string(options_.queueLimit) + " bytes with " + std::to_string(waiting_) +
           " rows waiting: recording stopped (they are kept there)";
  return false;
}

void Recorder::CloseStore() {
  // The last send is not cut short by the stop that ended the rounds (the request's own time
  // limits bound it): committed rounds reach the server whenever it answers.
  WorkerScope unstopped{std::stop_token()};
  if (queue_ && !queue_->Send()) {
    waiting_ = queue_->Waiting();
    std::lock_guard lock(mutex_);
    if (error_.empty()) {
      error_ = options_.dbPath + ": " + queue_->Error() + "; " + std::to_string(waiting_) +
               " rows of committed rounds were not sent: they are kept in " + storePath_;
    }
  } else if (queue_) {
    waiting_ = 0;
  }
  store_.reset();
  const bool sent = queue_ && waiting_ == 0 && !queue_->FileFailed();
  queue_.reset();
  // Everything is on the server: the queue held nothing else worth keeping.
  if (sent) RemoveSqliteFiles(storePath_);
  queueLock_.reset();
}

Recorder::~Recorder() {
  Stop();
  Wait();
}

bool Recorder::Start(std::string& error) {
  if (options_.codes.empty()) {
    error = "no codes";
    return false;
  }
  if (!OpenStore(error)) return false;
  workers_ = std::min<int>(static_cast<int>(options_.codes.size()),
                           std::clamp(options_.workers, 1, kMaxRecordWorkers));
  order_.resize(options_.codes.size());
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  reached_.assign(order_.size(), 0);
  days_.resize(order_.size());
  quoteTimes_.resize(order_.size());
  for (int i = 0; i < workers_; ++i) sessions_.push_back(std::make_unique<RequestSession>());
  std::lock_guard lock(mutex_);
  // A stop asked for before the start ends the recorder at once.
  runner_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  if (stopped_) runner_.request_stop();
  return true;
}

void Recorder::Finish() {
  finishing_ = true;
  std::lock_guard lock(mutex_);
  wake_.notify_all();
}

void Recorder::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  runner_.request_stop();
}

void Recorder::Wait() {
  if (runner_.joinable()) runner_.join();
}

RecorderStats Recorder::Stats() const {
  RecorderStats stats;
  stats.codes = static_cast<int>(options_.codes.size());
  stats.rounds = rounds_;
  stats.trades = trades_;
  stats.lostTrades = lostTrades_;
  stats.replies = counters_.replies;
  stats.usable = counters_.usable;
  stats.failures = counters_.failures;
  stats.unreached = unreached_;
  // A lost file's size is not what the path holds now.
  if (!lost_) stats.dbBytes = FileBytes(storePath_) + FileBytes(storePath_ + "-wal");
  stats.waiting = waiting_;
  return stats;
}

std::string Recorder::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void Recorder::Run(std::stop_token stop) {
  WorkerScope scope(stop);
  while (!stop.stop_requested() && !finishing_ && !restarted_) {
    const auto began = std::chrono::steady_clock::now();
    if (!RunRound(stop) || !SendQueue()) break;
    Notify(false);
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, stop, began + options_.interval, [this] { return finishing_.load(); });
  }
  CloseStore();
  // The close checkpoints the last rounds into the file: it must still be the one at the path.
  // A lost file's log must not be read into the next database put there. (A ClickHouse store's
  // queue is removed on purpose once everything reached the server.)
  if (identity_.empty()) {
    FileLost();
    if (lost_) watch_.RemoveLostLog();
  }
  ended_ = true;
  Notify(true);
}

bool Recorder::RunRound(std::stop_token stop) {
  if (!store_->BeginRound()) {
    Failed();
    return false;
  }
  const auto budget = options_.roundBudget > std::chrono::milliseconds(0) ? options_.roundBudget
                                                                          : options_.interval;
  const auto deadline = std::chrono::steady_clock::now() + budget;
  RoundRow row;
  row.startedAt = MarketStamp();
  ReadMarketDays(stop, std::chrono::steady_clock::now() + budget / 2);
  roundTrades_ = 0;
  roundCodes_ = 0;
  const long long failuresBefore = counters_.failures;
  {
    std::lock_guard lock(mutex_);
    roundDone_ = false;
  }
  std::fill(reached_.begin(), reached_.end(), 0);
  const int tasks = static_cast<int>(options_.codes.size());
  // The last worker of the run ends the round.
  const auto roundEnded = [this] {
    std::lock_guard lock(mutex_);
    roundDone_ = true;
    wake_.notify_all();
  };
  if (pool_.Start(
          workers_, tasks, [this](int taskNo) { PollTask(taskNo); }, poolId_, roundEnded)) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait_until(lock, stop, deadline, [this] { return roundDone_; });
    }
    // A stop, or the budget run out: the requests in flight are cut short.
    bool done = false;
    {
      std::lock_guard lock(mutex_);
      done = roundDone_;
    }
    if (!done) pool_.Stop(poolId_);
    // The workers end soon after a stop (their requests are cut short) or the run's end; the
    // round is committed only once none of them can still write.
    while (!pool_.Join(poolId_, kJoinSlice)) {
    }
  } else {
    ++counters_.failures;  // no worker could be started; the next round tries again
  }
  Reorder();
  row.finishedAt = MarketStamp();
  row.codes = roundCodes_;
  row.trades = roundTrades_;
  row.failures = static_cast<int>(counters_.failures - failuresBefore);
  // A file deleted or replaced would take the commit and keep nothing of it at the path.
  if (FileLost()) return false;  // the round is rolled back as the store closes
  if (!store_->CommitRound(row)) {
    Failed();
    return false;
  }
  // Counted once committed: a round lost to a database error stored nothing.
  trades_ += row.trades;
  ++rounds_;
  return true;
}

void Recorder::ReadMarketDays(std::stop_token stop,
                              std::chrono::steady_clock::time_point deadline) {
  const std::string today = MarketStamp().substr(0, 10);
  QuoteFetch fetch;
  bool fetched = false;
  {
    // On a thread of its own so that the round's budget can cut it short: leaving the block stops
    // it (its request is aborted) and joins it.
    std::jthread fetcher([&](std::stop_token fetchStop) {
      WorkerScope scope(fetchStop);
      QuoteFetch rows = FetchQuoteRows(options_.codes, options_.settings, &quoteSession_);
      std::lock_guard lock(mutex_);
      fetch = std::move(rows);
      fetched = true;
      wake_.notify_all();
    });
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, stop, deadline, [&] { return fetched; });
  }
  for (size_t i = 0; i < days_.size(); ++i) {
    const QuoteRow* row = i < fetch.rows.size() ? &fetch.rows[i] : nullptr;
    const bool quoted = row != nullptr && row->state != QuoteState::kFailed &&
                        row->state != QuoteState::kNoData && IsDay(row->fields[kQuoteDate]);
    days_[i] = quoted ? row->fields[kQuoteDate] : today;
    quoteTimes_[i] = quoted ? row->fields[kQuoteTime] : "";
  }
}

void Recorder::PollTask(int taskNo) {
  if (finishing_ || restarted_ || StopRequested() || store_->Error()) return;
  const size_t slot = static_cast<size_t>(taskNo - 1);
  const size_t index = order_[slot];
  const std::string& code = options_.codes[index];
  // Striped runs give worker i the tasks i, i + W, ...: one session per worker, never shared.
  RequestSession& session = *sessions_[static_cast<size_t>((taskNo - 1) % workers_)];
  CodePoll poll;
  if (!PollCode(code, days_[index], options_.settings, session, *store_, counters_, poll)) return;
  if (!poll.restart.empty()) {
    Restarted(poll);
    return;
  }
  for (PolledBook& book : poll.books) book.quoteTime = quoteTimes_[index];
  const long long added = store_->Store(poll);
  if (added < 0) return;  // the database failed; the round ends on it
  reached_[slot] = 1;
  roundTrades_ += added;
  if (poll.succeeded) ++roundCodes_;
}

void Recorder::Reorder() {
  std::vector<size_t> next;
  next.reserve(order_.size());
  for (size_t slot = 0; slot < order_.size(); ++slot) {
    if (!reached_[slot]) next.push_back(order_[slot]);
  }
  unreached_ += static_cast<long long>(next.size());
  for (size_t slot = 0; slot < order_.size(); ++slot) {
    if (reached_[slot]) next.push_back(order_[slot]);
  }
  order_ = std::move(next);
}

void Recorder::Restarted(const CodePoll& poll) {
  restarted_ = true;
  std::lock_guard lock(mutex_);
  if (error_.empty()) {
    error_ = poll.code + ": the market began " + poll.day + " again (" + poll.restart +
             "); its trades are not merged into the stored day";
  }
  wake_.notify_all();
}

void Recorder::Failed() {
  std::lock_guard lock(mutex_);
  error_ = storePath_ + ": " + store_->Error().value_or("unknown database error");
}

bool Recorder::FileLost() {
  const std::string reason = watch_.Check();
  if (reason.empty()) return false;
  lost_ = true;
  lostTrades_ += trades_.exchange(0);
  std::lock_guard lock(mutex_);
  if (error_.empty()) {
    error_ = storePath_ + ": " + reason + " while recording; what was recorded into it is lost";
  }
  return true;
}

void Recorder::Notify(bool ended) {
  if (!observer_) return;
  RecorderEvent event;
  event.stats = Stats();
  event.ended = ended;
  event.error = Error();
  observer_(event);
}

}  // namespace tenlevel::record
