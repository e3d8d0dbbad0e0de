/*
 * Admits events up to a count per window, restarting window and count once a second has passed.
 */
#include "sim/rate_window.h"

namespace tenlevel {

bool OneSecondLimit::Admit(std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (!started_ || now - windowStart_ >= std::chrono::seconds(1)) {
    started_ = true;
    windowStart_ = now;
    count_ = 0;
  }
  if (count_ >= limit_) return false;
  ++count_;
  return true;
}

}  // namespace tenlevel
