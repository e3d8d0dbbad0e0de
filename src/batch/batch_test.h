#pragma once
// The batch test: the ten-level query repeated for every code of 编辑框3, one pool worker per code,
// each appending a report line to 编辑框1 for every usable reply.
//
// Module-wide state: one batch pool (its id, 0 until the first start), the code list of the latest
// press and an optional observer. The code list is shared as an immutable snapshot, so a press can
// replace it while workers read it.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "window/window_ops.h"

namespace tenlevel {

// One answered request of a batch task, as seen by a BatchObserver.
struct BatchReply {
  int taskNo = 0;
  bool usable = false;                   // a report line was appended
  std::string_view line;                 // that line (GBK, ends in "\r\n"); empty when not usable
  std::chrono::microseconds latency{0};  // time taken by the request
};

// Called on pool workers after every request that was not cut short by a stop; must be
// thread-safe and quick.
using BatchObserver = std::function<void(const BatchReply&)>;

// The codes of an edit-box text: one per "\r\n"-separated line, unchanged; an empty text gives none
// and a final line break adds no empty code. Pure.
std::vector<std::string> BatchCodes(std::string_view text);

// Takes one reply of task `taskNo`: a non-empty bid part (between the first "|" and the next "[")
// replaces `bidFields`, which otherwise keep the last reply's. Returns the report line
// "<taskNo>获取成功  <head field 2>  <bid field 9>\r\n", or "" when the reply is unusable (empty,
// no text before "|", or fewer than two head fields). A missing ninth bid field gives an empty
// piece. Pure apart from `bidFields`.
std::string BatchLine(int taskNo, std::string_view reply, std::vector<std::string>& bidFields);

// Click handler of 按钮5, on the window thread: replaces the code list with the codes of 编辑框3
// and starts the batch pool with one worker per code (a running pool refuses, and its workers read
// their codes from the new list). `window` must outlive the batch; `settings` is copied.
void BatchTestClicked(WindowOps& window, const Settings& settings);

// The task routine of worker `taskNo`: repeats the ten-level query for the code at that position of
// the current list until a stop is requested or the list no longer reaches that position. A usable
// reply appends its line to 编辑框1 whole, then waits 1000 ms; a failed or unusable one is retried
// after a back-off that starts at 50 ms and doubles up to 1 s, and resets after a usable reply.
void BatchTask(WindowOps& window, const Settings& settings, int taskNo);

// Feedback handler of 标签4, on the window thread: on code 1 (the run has finished) joins the batch
// pool's ended threads. Other codes are ignored.
void BatchPoolFeedback(int code, int value);

// Stops the batch pool if it runs (see ThreadPool::Stop), then waits up to 5000 ms more for its
// threads to end (ThreadPool::Join), so that the window may go away afterwards. True when it was
// running. Not from the window's feedback handler or a batch worker.
bool StopBatch();

// The batch pool's state (ThreadPool::GetState of its id).
int BatchState();

// Installs the observer of every request (empty: none). Thread-safe; takes effect on the next
// reply.
void SetBatchObserver(BatchObserver observer);

}  // namespace tenlevel
