/*
 * Runs routines on jthreads that share one stop source, and counts the live ones under a mutex. A
 * finished thread marks its entry done, and the next Start or the destructor joins and erases it.
 * StopGroup wraps a routine so that it stops on either the running thread's token or the group's
 * current token. StopAll swaps in a fresh source, so later wraps start unstopped.
 */
#include "runtime/workers.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "runtime/worker_context.h"

namespace tenlevel {

struct WorkerSet::State {
  mutable std::mutex mutex;
  std::condition_variable idle;
  std::stop_source stop;
  struct Entry {
    std::jthread thread;
    bool done = false;
  };
  // A list keeps each Entry at a fixed address while others are added or erased, because the
  // thread holds a reference to its own entry.
  std::list<Entry> entries;
  size_t live = 0;

  // Joins threads that have already ended; caller holds the mutex. Joining is instant for them.
  void Reap() {
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->done) {
        if (it->thread.joinable()) it->thread.join();
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
  }
};

WorkerSet::WorkerSet() : state_(new State) {}

WorkerSet::~WorkerSet() {
  RequestStop();
  {
    std::lock_guard lock(state_->mutex);
    state_->Reap();
    if (state_->live > 0) {
      // Still-blocked workers keep using the state, so it is left to them (leaked on purpose)
      // and they are not joined here.
      for (auto& entry : state_->entries) entry.thread.detach();
      return;
    }
  }
  delete state_;
}

void WorkerSet::Start(std::function<void()> routine) {
  State* state = state_;
  std::lock_guard lock(state->mutex);
  state->Reap();
  // After a stop, Start drops the routine without running it.
  if (state->stop.stop_requested()) return;
  auto& entry = state->entries.emplace_back();
  ++state->live;
  auto token = state->stop.get_token();
  // The thread's closing block locks the same mutex, so it cannot mark its entry done before Start
  // has finished assigning entry.thread.
  entry.thread = std::jthread([state, &entry, token, routine = std::move(routine)] {
    {
      // The scope closes before the mutex is taken, so the routine itself runs unlocked.
      WorkerScope scope(token);
      routine();
    }
    std::lock_guard lock(state->mutex);
    entry.done = true;
    if (--state->live == 0) state->idle.notify_all();
  });
}

void WorkerSet::RequestStop() { state_->stop.request_stop(); }

std::stop_token WorkerSet::Token() const { return state_->stop.get_token(); }

bool WorkerSet::WaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  // True when live reached zero within `limit`, and false on timeout.
  return state_->idle.wait_for(lock, limit, [this] { return state_->live == 0; });
}

size_t WorkerSet::Live() const {
  std::lock_guard lock(state_->mutex);
  return state_->live;
}

std::function<void()> StopGroup::Wrap(std::function<void()> routine) {
  std::stop_token group;
  {
    std::lock_guard lock(mutex_);
    group = current_.get_token();
  }
  return [group, routine = std::move(routine)] {
    std::stop_source own;
    // A stop_callback on a token that is already stopped runs at once. A routine wrapped after its
    // group's StopAll therefore starts stopped, and both callbacks unregister when the wrapper
    // returns.
    std::stop_callback onProgram(CurrentStopToken(), [&own] { own.request_stop(); });
    std::stop_callback onGroup(group, [&own] { own.request_stop(); });
    WorkerScope scope(own.get_token());
    routine();
  };
}

void StopGroup::StopAll() {
  std::lock_guard lock(mutex_);
  current_.request_stop();
  // Wraps made earlier keep the old, stopped token.
  current_ = std::stop_source();
}

WorkerSet& ProgramWorkers() {
  static WorkerSet* workers = new WorkerSet;  // never destroyed: workers may outlive main
  return *workers;
}

}  // namespace tenlevel
