#pragma once
// One stock's market: its book, its trades and the random walk that drives them (see market.h for
// the model and the units). Not thread-safe: the market locks each engine on its own.

#include <cstdint>
#include <mutex>

#include "sim/market.h"
#include "sim/sim_random.h"
#include "sim/universe.h"

namespace tenlevel {

class StockEngine {
 public:
  // The stock `info` on its first simulated day, traded up to `startMs` (trading time, at least
  // kEarliestStartMs, below kSessionMs); `seed` drives its walk. Each later day starts at
  // `startMs` too.
  StockEngine(const StockInfo& info, uint64_t seed, int32_t startMs);

  // Brings the stock to `elapsedMs` of the market's clock: the days in between are traded (at
  // most the last 30 of them), then today up to its time. The state reached depends only on the
  // stock and `elapsedMs`, not on the visits before.
  void AdvanceTo(int64_t elapsedMs);

  const StockState& State() const { return state_; }

  // Guards the engine for a visit.
  std::mutex mutex;

 private:
  enum class SizeClass { kSmall, kMiddle, kBig, kHuge };

  void StartDay(int32_t prevClose);
  void RunUntil(int32_t timeMs);
  int32_t DrawGap();
  double Activity() const;
  bool InBurst() const { return state_.nowMs >= burstStartMs_ && state_.nowMs < burstEndMs_; }
  void PlanBurst(int32_t afterMs);
  int32_t Anchor() const;
  double BuyProbability() const;
  int32_t LotsFor(SizeClass sizeClass, int32_t price);
  SizeClass ChooseClass(uint32_t id, bool burst);
  void Trade(bool auction = false);
  void TradeAtLimit();
  void Record(int32_t price, int32_t lots, bool buy);
  void LiftAsk();
  void HitBid();
  void MoveOrders();
  BookLevel& PickLevel();
  uint32_t NextOrderNo();
  void FillLevel(BookLevel& level);

  SimRandom random_;
  StockState state_;
  StockMode mode_;
  int32_t startMs_;
  double meanGapMs_;
  int32_t base_ = 0;  // where the price drifts back to over the days
  // Where the price drifts back to within the day: from the opening anchor by the day's trend,
  // in proportion to the time traded.
  int32_t openAnchor_ = 0;
  int32_t trend_ = 0;
  int32_t nextTickMs_ = 0;
  int32_t burstStartMs_ = 0;  // the next burst, or the running one, starts here
  int32_t burstEndMs_ = 0;    // and runs while the clock is before this
  int burstSide_ = 0;         // +1 buyers push, -1 sellers push
  uint32_t lastTickId_ = 0;
  uint32_t lastOrderNo_ = 0;
  bool traded_ = false;  // a trade happened today: the opening auction is behind
};

}  // namespace tenlevel
