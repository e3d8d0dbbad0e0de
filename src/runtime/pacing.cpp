#include "runtime/pacing.h"

#include <chrono>
#include <memory>
#include <mutex>

#include "runtime/worker_context.h"

namespace tenlevel {
namespace {

std::mutex gHooksMutex;
std::shared_ptr<const EventLoopHooks> gHooks;

std::shared_ptr<const EventLoopHooks> Hooks() {
  std::lock_guard lock(gHooksMutex);
  return gHooks;
}

// Hooks that apply to the calling thread, or null when it is not the event thread.
std::shared_ptr<const EventLoopHooks> HooksForThisThread() {
  auto hooks = Hooks();
  if (hooks && hooks->isEventThread && hooks->isEventThread()) return hooks;
  return nullptr;
}

long long MillisecondsPerUnit(int unit) {
  switch (unit) {
    case 0: return 1;
    case 1: return 1000;
    case 2: return 60'000;
    case 3: return 3'600'000;
    default: return unit;
  }
}

}  // namespace

void SetEventLoopHooks(EventLoopHooks hooks) {
  auto shared = std::make_shared<const EventLoopHooks>(std::move(hooks));
  std::lock_guard lock(gHooksMutex);
  gHooks = std::move(shared);
}

void PumpEvents() {
  if (auto hooks = HooksForThisThread(); hooks && hooks->pumpPending) hooks->pumpPending();
}

std::chrono::milliseconds DelayDuration(long long amount, int unit) {
  const long long perUnit = MillisecondsPerUnit(unit);
  if (amount <= 0 || perUnit <= 0) return std::chrono::milliseconds::zero();
  // Compared by division, so that the product is only formed when it fits.
  const long long longest = kLongestWait.count();
  if (amount > longest / perUnit) return kLongestWait;
  return std::chrono::milliseconds(amount * perUnit);
}

bool Delay(long long amount, int unit) {
  const std::chrono::milliseconds total = DelayDuration(amount, unit);
  if (total.count() == 0) return true;
  auto hooks = HooksForThisThread();
  if (!hooks || !hooks->pumpFor) {
    SleepFor(total);
    return true;
  }
  // On the window thread: keep dispatching events until the time is up or a stop is asked for.
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + total;
  for (auto now = Clock::now(); now < deadline && !StopRequested(); now = Clock::now()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    hooks->pumpFor(static_cast<int>(std::min<long long>(left, 50)));
  }
  return true;
}

}  // namespace tenlevel
