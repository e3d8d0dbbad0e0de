#pragma once
// The market recorder: polls a list of codes round after round on a thread pool and stores what
// the service shows in the recording database (schema.h). No Qt: the terminal client and the
// window drive the same recorder.
//
// A round polls every code once (code_poll.h) on the pool, at most `workers` requests in flight,
// each code's requests one after another, within a time budget (the interval unless set): when it
// runs out, the requests in flight are cut short and the codes not reached (a code cut short
// included) go first in the next round, so every code is reached in turn however slow the service.
// The next round begins one interval after the previous one began (at once when a round took
// longer). A stop ends the round at once.
//
// The day a code's trades are stored under is the market's: each round first fetches the codes'
// quote lines (batches of kQuoteSymbolsPerRequest, within half the round's budget) and takes each
// line's date, else the date on the market's clock (UTC+8); the line's time goes beside each book.
// A market that began its day again (code_poll.h) is never merged into the stored day: the
// recorder ends with an error that says so. Each round is one transaction, so a
// recorder killed at any moment leaves every earlier round whole, and a restart fills the gap from
// the pages. Memory does not grow with the day: which trades are stored is asked of the database.
//
// The recorder ends on the first error of the database: a write or a commit that fails (a
// read-only file, a full disk), or a path that no longer names the file it opened (deleted, or
// another file put in its place), which is checked before every commit and once more after the
// close. Its trades are then counted as lost, never as stored: nothing of them is at the path; and
// its write-ahead log is removed, so that it is never read into the next database at the path.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "batch/thread_pool.h"
#include "record/clickhouse_queue.h"
#include "record/code_poll.h"
#include "record/db_file_watch.h"
#include "record/queue_files.h"
#include "record/record_store.h"
#include "record/store_places.h"
#include "settings/settings.h"
#include "web/request_session.h"

namespace tenlevel::record {

inline constexpr std::chrono::milliseconds kDefaultInterval{3000};
// The pool's workers by default, so the most requests in flight at once; kMaxRecordWorkers at most.
inline constexpr int kRecordWorkers = 16;
inline constexpr int kMaxRecordWorkers = 64;

struct RecorderOptions {
  std::vector<std::string> codes;  // GBK, sent as they are (percent-encoded)
  // A SQLite file (UTF-8), or a ClickHouse store: "clickhouse://host[:port]/database" (or
  // clickhouses://), with the user and password of settings.recordUser and recordPassword. A store
  // is written through a local queue (clickhouse_queue.h) at QueuePath (store_places.h).
  std::string dbPath;
  std::chrono::milliseconds interval = kDefaultInterval;
  Settings settings;
  // A round's time budget; zero: the interval.
  std::chrono::milliseconds roundBudget{0};
  int workers = kRecordWorkers;  // 1 to kMaxRecordWorkers
  std::string programVersion{};  // as --version prints it, for the recording's meta table
  bool keepReplies = false;      // keep every raw reply too, compressed
  // A ClickHouse store's queue may grow to this many bytes while the server is lost; past it the
  // recorder ends with an error.
  uintmax_t queueLimit = kDefaultQueueLimit;
};

struct RecorderStats {
  int codes = 0;
  long long rounds = 0;  // rounds committed
  long long trades = 0;  // trades this recorder stored (new ones only) in committed rounds
  // Trades committed to a file that was then deleted or replaced: not at the path any more (they
  // are no longer counted in `trades`).
  long long lostTrades = 0;
  long long replies = 0;    // replies that arrived, whatever their status
  long long usable = 0;     // replies that could be used
  long long failures = 0;   // attempts that brought no usable reply
  long long unreached = 0;  // codes a round's budget (or a stop) left unpolled, over all rounds
  uintmax_t dbBytes = 0;    // the database file and its write-ahead log (a store's queue)
  long long waiting = 0;    // rows of committed rounds a ClickHouse store has not taken yet
};

struct RecorderEvent {
  RecorderStats stats;
  bool ended = false;  // the recorder has ended and closed the database
  std::string error;   // when it ended on an error: "<path>: <reason>", or the market's restart
};

// Told after every committed round and once at the end, on the recorder's own thread; must be
// thread-safe and quick.
using RecorderObserver = std::function<void(const RecorderEvent&)>;

class Recorder {
 public:
  explicit Recorder(RecorderOptions options, RecorderObserver observer = {});
  // Stops (see Stop) and waits for the recorder's thread and the pool's workers to end.
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Opens the database and starts the rounds on a thread of the recorder's own. False with
  // `error` ("<path>: <reason>", or "no codes") when the database cannot be opened and written or
  // there is nothing to poll; nothing runs then. A ClickHouse store must be reachable here (its
  // tables are made and the recorder's meta rows sent); once running, each committed round is
  // sent after it, and a lost server leaves the rounds in the queue, sent when it is back; the
  // queues earlier recorders left are sent first (StartNotes). The recorder ends with an error
  // when the queue passes its limit or cannot keep a round, and when rows still wait at its end
  // (the queue file is kept then, and named; it is removed when everything was sent). Call once.
  bool Start(std::string& error);

  // Ends after the round in progress: no further code starts, the codes in flight complete, the
  // round is committed and the database closed. Returns at once; Wait waits. Thread-safe.
  void Finish();

  // Ends promptly: the requests in flight are cut short, a code cut short stores nothing of its
  // poll, what completed is committed and the database closed. Returns at once. Thread-safe; a
  // stop before Start ends the recorder as soon as it starts.
  void Stop();

  // Waits until the recorder has ended. Not from the observer, and not while Start runs.
  void Wait();

  // True once the recorder has ended (the database is closed). Thread-safe.
  bool Ended() const { return ended_; }

  // The counts so far. Thread-safe.
  RecorderStats Stats() const;

  // What Start did besides opening the store: with a ClickHouse store, the queues earlier
  // recorders left (queue_files.h) that it sent before its own rounds ("sent N rows of PATH, left
  // by an earlier recorder"), and those it could not send, with the command that sends them.
  // Read after Start; not thread-safe with it.
  const std::vector<std::string>& StartNotes() const { return startNotes_; }

  // The error the recorder ended on: a database error "<path>: <reason>" (the file deleted or
  // replaced included), or "CODE: the market began DAY again: <evidence>"; "" when none.
  // Thread-safe.
  std::string Error() const;

 private:
  void Run(std::stop_token stop);
  bool RunRound(std::stop_token stop);
  void PollTask(int taskNo);
  void Reorder();
  void ReadMarketDays(std::stop_token stop, std::chrono::steady_clock::time_point deadline);
  void Restarted(const CodePoll& poll);
  void Notify(bool ended);
  void Failed();
  // True, with the error set and the trades counted as lost, when the path no longer names the
  // opened file.
  bool FileLost();
  bool OpenStore(std::string& error);
  // Sends the queues earlier recorders left, oldest first, noting each in startNotes_.
  void SendLeftQueues(const ClickHouseTarget& target, const ClickHouseLogin& login);
  bool SendQueue();   // false when the queue passed its limit (error_ says so)
  void CloseStore();  // the last send, then the store and the queue closed

  const RecorderOptions options_;
  const RecorderObserver observer_;
  // With a ClickHouse store: this recorder's identity (store_places.h); "" for a SQLite file.
  const std::string identity_;
  const std::string storePath_;  // the SQLite file written: dbPath, or the store's queue
  int workers_ = 0;
  std::unique_ptr<RecordStore> store_;
  DbFileWatch watch_;
  std::unique_ptr<ClickHouseQueue> queue_;  // with a ClickHouse store
  std::unique_ptr<QueueLock> queueLock_;    // held on the queue while the recorder runs
  std::vector<std::string> startNotes_;
  std::atomic<long long> waiting_{0};
  std::vector<std::unique_ptr<RequestSession>> sessions_;  // one per pool worker
  ThreadPool pool_;
  int poolId_ = 0;
  // Per code (index into options_.codes), set before the round's workers start: the day its
  // trades are stored under, and its quote line's time ("" when none came).
  std::vector<std::string> days_;
  std::vector<std::string> quoteTimes_;
  RequestSession quoteSession_;  // the quote fetch's, one round at a time
  // The order the round polls the codes in (indexes into options_.codes), and which of them the
  // round reached; each task writes its own entry, read once the round's workers are joined.
  std::vector<size_t> order_;
  std::vector<char> reached_;

  PollCounters counters_;
  std::atomic<long long> rounds_{0};
  std::atomic<long long> trades_{0};
  std::atomic<long long> lostTrades_{0};
  std::atomic<long long> unreached_{0};
  std::atomic<long long> roundTrades_{0};
  std::atomic<int> roundCodes_{0};
  std::atomic<bool> finishing_{false};
  std::atomic<bool> restarted_{false};
  std::atomic<bool> lost_{false};  // the path no longer names the opened file
  std::atomic<bool> ended_{false};

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  bool roundDone_ = false;
  bool stopped_ = false;  // Stop was called (maybe before Start)
  std::string error_;

  std::jthread runner_;  // last: it stops and joins before the members it uses go
};

}  // namespace tenlevel::record
