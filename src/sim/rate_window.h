#pragma once
// A count of events per one-second window, for the simulated service's quote limit. Thread-safe.

#include <chrono>
#include <cstdint>
#include <mutex>

namespace tenlevel {

class OneSecondLimit {
 public:
  // Admits at most `limit` events per window; 0 admits none.
  explicit OneSecondLimit(uint32_t limit) : limit_(limit) {}

  // True when the event at `now` is within the limit and counts it. A window starts at the first
  // event one second or more after the previous window's start. `now` should not go back.
  bool Admit(std::chrono::steady_clock::time_point now);

 private:
  const uint32_t limit_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point windowStart_{};
  uint32_t count_ = 0;
  bool started_ = false;
};

}  // namespace tenlevel
