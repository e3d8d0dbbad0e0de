/*
 * Runs httplib tasks on a pool that grows on demand: enqueue adds a thread while queued jobs
 * outnumber the idle ones, up to maxThreads_; Work takes jobs under mutex_, with idle_ counting
 * the threads that wait; shutdown sets the flag and joins the threads once the queue is empty.
 */
#include "sim/growing_task_queue.h"

#include <algorithm>
#include <system_error>

namespace tenlevel {

GrowingTaskQueue::GrowingTaskQueue(size_t minThreads, size_t maxThreads)
    : maxThreads_(std::max<size_t>(maxThreads, 1)) {
  std::lock_guard lock(mutex_);
  while (threads_.size() < std::min(minThreads, maxThreads_)) AddThread();
}

GrowingTaskQueue::~GrowingTaskQueue() { shutdown(); }

void GrowingTaskQueue::AddThread() {
  try {
    threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Out of threads: the task waits for a running one instead.
  }
}

void GrowingTaskQueue::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(fn));
  // With 2 idle threads and 3 queued jobs, one thread is added if the ceiling allows; when
  // AddThread fails, the job waits for a running thread.
  if (jobs_.size() > idle_ && threads_.size() < maxThreads_) AddThread();
  ready_.notify_one();
}

void GrowingTaskQueue::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
    threads.swap(threads_);
  }
  ready_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

void GrowingTaskQueue::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      ready_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // shut down and drained
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace tenlevel
