/*
 * Runs the batch test. A press replaces the module's code list and starts one pool worker per
 * code. Each worker loops on the ten-level query for its code, appends report lines and tells the
 * optional observer. Module state is one leaked BatchModule whose mutex guards the pool id, the
 * code snapshot and the observer.
 */
#include "batch/batch_test.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "batch/thread_pool.h"
#include "queries/service_request.h"
#include "replies/ten_level_book.h"
#include "runtime/pacing.h"
#include "runtime/worker_context.h"
#include "text/text.h"

namespace tenlevel {
namespace {

using Codes = std::vector<std::string>;

constexpr std::chrono::milliseconds kFirstBackOff{50};
constexpr std::chrono::milliseconds kLastBackOff{1000};
constexpr long long kAfterLineMs = 1000;
constexpr std::chrono::milliseconds kJoinLimit{5000};

struct BatchModule {
  std::mutex mutex;
  ThreadPool pool;
  int poolId = 0;
  std::shared_ptr<const Codes> codes = std::make_shared<const Codes>();
  std::shared_ptr<const BatchObserver> observer;
};

BatchModule& State() {
  static BatchModule* state = new BatchModule;  // never destroyed: batch workers may outlive main
  return *state;
}

// Copies the shared pointer under the lock, so a worker keeps a whole list even if a press
// replaces it.
std::shared_ptr<const Codes> CurrentCodes() {
  std::lock_guard lock(State().mutex);
  return State().codes;
}

// The observer is copied out so that it runs with the mutex released.
void Observe(const BatchReply& reply) {
  std::shared_ptr<const BatchObserver> observer;
  {
    std::lock_guard lock(State().mutex);
    observer = State().observer;
  }
  if (observer) (*observer)(reply);
}

}  // namespace

std::vector<std::string> BatchCodes(std::string_view text) { return Split(text, "\r\n"); }

std::string BatchLine(int taskNo, std::string_view reply, std::vector<std::string>& bidFields) {
  const TenLevelBook book = ReadTenLevels(reply);
  // A reply without bids keeps the fields of the last reply that had them.
  if (!book.bids.empty()) bidFields.assign(book.bids.begin(), book.bids.end());
  // For example, task 3 with head fields "x", "name" and nine or more stored bid fields gives
  // "3获取成功  name  " followed by the ninth bid field and "\r\n".
  if (book.quote.size() < 2) return "";
  std::string line = IntToText(taskNo) + "获取成功  ";
  line += book.quote[1];
  line += "  ";
  if (bidFields.size() >= 9) line += bidFields[8];
  line += "\r\n";
  return line;
}

void BatchTestClicked(WindowOps& window, const Settings& settings) {
  auto codes = std::make_shared<const Codes>(BatchCodes(window.GetControlText(Control::编辑框3)));
  int count = static_cast<int>(codes->size());
  BatchModule& state = State();
  // The list is replaced even when Start refuses, which it does for an empty list (zero workers)
  // or a busy pool. Start writes a new pool's id into state.poolId through the reference.
  std::lock_guard lock(state.mutex);
  state.codes = std::move(codes);
  state.pool.Start(
      count, count, [&window, settings](int taskNo) { BatchTask(window, settings, taskNo); },
      state.poolId, window, Control::标签4);
}

void BatchTask(WindowOps& window, const Settings& settings, int taskNo) {
  std::vector<std::string> bidFields;
  auto backOff = kFirstBackOff;
  while (!StopRequested()) {
    SafePoint();
    std::string code;
    {
      auto codes = CurrentCodes();
      // A shorter list pressed in meanwhile leaves this task without a code: it ends.
      if (taskNo < 1 || static_cast<size_t>(taskNo) > codes->size()) return;
      code = (*codes)[taskNo - 1];
    }
    auto started = std::chrono::steady_clock::now();
    std::string reply =
        PostToService(settings, ServiceBody({{"two", code}}, settings.accessKey)).text;
    auto latency = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    // A reply that arrives after a stop is neither reported nor observed.
    if (StopRequested()) return;
    std::string line = BatchLine(taskNo, reply, bidFields);
    if (line.empty()) {
      Observe(BatchReply{taskNo, false, {}, latency});
      // A dead or confused service must not be hammered at full speed.
      if (!SleepFor(backOff)) return;
      // The back-off runs 50, 100, 200, 400, 800 ms, then stays at 1000 ms.
      backOff = std::min(backOff * 2, kLastBackOff);
      continue;
    }
    backOff = kFirstBackOff;
    window.AppendControlText(Control::编辑框1, line);
    Observe(BatchReply{taskNo, true, line, latency});
    Delay(kAfterLineMs);
  }
}

void BatchPoolFeedback(int code, int value) {
  if (code != kPoolFinished) return;
  BatchModule& state = State();
  std::lock_guard lock(state.mutex);
  state.pool.CloseHandles(state.poolId);
}

// The id is read under the lock, which is released before Stop and Join because those wait for
// seconds while pumping events. Any ThreadPool instance works, since it acts on the shared table
// by id. With id 0 there is no record, and both calls return false.
bool StopBatch() {
  int poolId = 0;
  {
    std::lock_guard lock(State().mutex);
    poolId = State().poolId;
  }
  ThreadPool pool;
  bool wasRunning = pool.Stop(poolId);
  pool.Join(poolId, kJoinLimit);
  return wasRunning;
}

int BatchState() {
  std::lock_guard lock(State().mutex);
  return State().pool.GetState(State().poolId);
}

void SetBatchObserver(BatchObserver observer) {
  // An empty function is stored as null, so Observe skips it.
  auto shared = observer ? std::make_shared<const BatchObserver>(std::move(observer)) : nullptr;
  std::lock_guard lock(State().mutex);
  State().observer = std::move(shared);
}

}  // namespace tenlevel
