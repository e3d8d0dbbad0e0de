#pragma once
// Pacing: PumpEvents and Delay, mapped onto the window front end's event loop.
//
// The front end installs EventLoopHooks once at start. On the window thread PumpEvents dispatches
// pending events and Delay keeps dispatching them while it waits, so the window stays responsive. On
// any other thread PumpEvents returns at once and Delay only blocks that thread, returning early when
// the program asks workers to stop.

#include <chrono>
#include <functional>

namespace tenlevel {

struct EventLoopHooks {
  std::function<bool()> isEventThread;   // true on the thread that runs the event loop
  std::function<void()> pumpPending;     // dispatches the pending events of that thread
  std::function<void(int)> pumpFor;      // dispatches events for at most the given milliseconds
};

// Installs the hooks; thread-safe. Passing empty hooks removes them.
void SetEventLoopHooks(EventLoopHooks hooks);

// Dispatches the calling thread's pending window events when it is the window thread.
void PumpEvents();

// The wait of Delay(amount, unit): `amount` units, where unit 0 = ms, 1 = s, 2 = min, 3 = h and any
// other value = that many ms per unit; zero when the product is not positive, kLongestWait
// (worker_context.h) when it is longer. Never overflows. Pure.
std::chrono::milliseconds DelayDuration(long long amount, int unit);

// Waits DelayDuration(amount, unit). Always returns true (also when a stop request cuts the wait
// short, which it does at once).
bool Delay(long long amount, int unit = 0);

}  // namespace tenlevel
