#include "sim/stock_engine.h"

#include <algorithm>
#include <cmath>

namespace tenlevel {
namespace {

// Trading is this many times busier at the open and at the close than at midday.
constexpr double kEdgeActivity = 2.5;
// A burst: heavy trading, one side pushing, for one to two minutes; one starts every 25 minutes
// of trading on average.
constexpr double kMeanBurstGapMs = 25 * 60 * 1000.0;
constexpr double kBurstActivity = 3.0;
constexpr double kBurstTilt = 0.2;
// The day's trend: the anchor moves by up to this share of the previous close from open to close.
constexpr int64_t kTrendBasisPoints = 400;
// The opening auction moves the open this far from the previous close at most.
constexpr int64_t kOpeningGapBasisPoints = 150;
constexpr size_t kMaxQueue = 120;
constexpr double kWithdrawChance = 0.3;
// A clock that jumps further than this is caught up without trading the days in between.
constexpr int64_t kMaxCatchUpDays = 30;
// The size classes' bounds of a trade's amount, in thousandths of a yuan: small below 40,000 yuan,
// middle 40,000 to 200,000, big above 200,000 and below 1,000,000, huge from 1,000,000.
constexpr int64_t kMiddleMilli = 40000 * int64_t{1000};
constexpr int64_t kBigMilli = 200000 * int64_t{1000};
constexpr int64_t kHugeMilli = 1000000 * int64_t{1000};
constexpr int64_t kSharesPerLot = 100;

int32_t DrawOrderLots(SimRandom& random) {
  const double u = random.Unit();
  if (u < 0.60) return static_cast<int32_t>(random.Between(1, 19));
  if (u < 0.85) return static_cast<int32_t>(random.Between(20, 99));
  if (u < 0.97) return static_cast<int32_t>(random.Between(100, 999));
  return static_cast<int32_t>(random.Between(1000, 3000));
}

void EmptyLevel(BookLevel& level) {
  level.orders.clear();
  level.totalLots = 0;
}

// Takes `lots` from the front of the queue; true when the level is used up.
bool Consume(BookLevel& level, int64_t lots) {
  size_t taken = 0;
  while (lots > 0 && taken < level.orders.size()) {
    int32_t& order = level.orders[taken];
    const int64_t part = std::min<int64_t>(order, lots);
    order -= static_cast<int32_t>(part);
    lots -= part;
    level.totalLots -= part;
    if (order == 0) ++taken;
  }
  level.orders.erase(level.orders.begin(), level.orders.begin() + static_cast<long>(taken));
  return level.orders.empty();
}

}  // namespace

void StockEngine::FillLevel(BookLevel& level) {
  EmptyLevel(level);
  const int64_t count = random_.Between(2, 60);
  for (int64_t i = 0; i < count; ++i) {
    level.orders.push_back(DrawOrderLots(random_));
    level.totalLots += level.orders.back();
  }
}

StockEngine::StockEngine(const StockInfo& info, uint64_t seed, int32_t startMs)
    : random_(seed),
      mode_(info.mode),
      startMs_(std::clamp(startMs, kEarliestStartMs, kSessionMs - 1)),
      meanGapMs_(info.meanGapMs),
      base_(info.prevClose) {
  state_.code = info.code;
  state_.name = info.name;
  state_.tickMilli = info.tickMilli;
  lastTickId_ = static_cast<uint32_t>(random_.Between(100000, 900000));
  lastOrderNo_ = static_cast<uint32_t>(random_.Between(1000000, 9000000));
  StartDay(info.prevClose);
  RunUntil(startMs_);
}

// Every call auction, every trade and every move of the book is drawn from the stock's own source
// in the order of the trading time, so the same stock reaches the same state at the same time.
void StockEngine::StartDay(int32_t prevClose) {
  StockState& s = state_;
  const PriceLimits limits = DailyLimits(s.code, prevClose);
  s.prevClose = prevClose;
  s.limitUp = limits.up;
  s.limitDown = limits.down;
  s.open = s.high = s.low = s.last = prevClose;
  s.lastLots = 0;
  s.volumeShares = 0;
  s.amountMilli = 0;
  s.ticks.clear();
  s.nowMs = kEarliestStartMs;
  traded_ = false;
  nextTickMs_ = kOpeningAuctionMs;
  if (mode_ == StockMode::kSuspended) {
    s.bestBid = prevClose;
    s.bestAsk = prevClose + 1;
    for (BookLevel& level : s.bids) EmptyLevel(level);
    for (BookLevel& level : s.asks) EmptyLevel(level);
    return;
  }
  PlanBurst(0);
  if (mode_ == StockMode::kLimitUp) {  // buyers queue at the limit, nobody sells below it
    s.bestBid = s.limitUp;
    s.bestAsk = s.limitUp + 1;
    for (BookLevel& level : s.bids) FillLevel(level);
    for (BookLevel& level : s.asks) EmptyLevel(level);
    return;
  }
  // Ten distinct prices per side inside the limits: bestBid - 9 >= limitDown, bestAsk + 9 <=
  // limitUp.
  const int32_t lowestBid = s.limitDown + kBookLevels - 1;
  const int32_t highestBid = s.limitUp - kBookLevels;
  const int64_t gap =
      prevClose * random_.Between(-kOpeningGapBasisPoints, kOpeningGapBasisPoints) / 10000;
  s.bestBid = std::clamp(static_cast<int32_t>(prevClose + gap), lowestBid, highestBid);
  s.bestAsk = s.bestBid + 1;
  for (BookLevel& level : s.bids) FillLevel(level);
  for (BookLevel& level : s.asks) FillLevel(level);
  const int64_t drift = prevClose * random_.Between(-300, 300) / 10000;
  openAnchor_ = std::clamp(static_cast<int32_t>(prevClose + (base_ - prevClose) / 3 + drift),
                           lowestBid, highestBid);
  trend_ = static_cast<int32_t>(prevClose * random_.Between(-kTrendBasisPoints, kTrendBasisPoints) /
                                10000);
}

void StockEngine::PlanBurst(int32_t afterMs) {
  const double gap = -std::log(1.0 - random_.Unit()) * kMeanBurstGapMs;
  burstStartMs_ = afterMs + static_cast<int32_t>(std::min(gap, static_cast<double>(kSessionMs)));
  burstEndMs_ = burstStartMs_ + static_cast<int32_t>(random_.Between(60, 120)) * 1000;
  burstSide_ = random_.Chance(0.5) ? 1 : -1;
}

// How busy trading is at the clock: highest at the open and the close, lowest at midday, and
// kBurstActivity times that in a burst.
double StockEngine::Activity() const {
  const double dayShare = std::clamp(static_cast<double>(state_.nowMs) / kSessionMs, 0.0, 1.0);
  const double fromMidday = 2.0 * dayShare - 1.0;
  const double activity = 1.0 + (kEdgeActivity - 1.0) * fromMidday * fromMidday;
  return InBurst() ? activity * kBurstActivity : activity;
}

int32_t StockEngine::DrawGap() {
  const double gap = -std::log(1.0 - random_.Unit()) * meanGapMs_ / Activity();
  return static_cast<int32_t>(std::clamp(gap, 20.0, 60000.0));
}

int32_t StockEngine::Anchor() const {
  const int64_t traded = std::clamp<int64_t>(state_.nowMs, 0, kSessionMs);
  const int32_t anchor = openAnchor_ + static_cast<int32_t>(trend_ * traded / kSessionMs);
  return std::clamp(anchor, state_.limitDown + kBookLevels - 1, state_.limitUp - kBookLevels);
}

void StockEngine::RunUntil(int32_t timeMs) {
  timeMs = std::min(timeMs, kSessionMs);
  if (timeMs <= state_.nowMs) return;
  if (mode_ != StockMode::kSuspended) {
    if (!traded_ && timeMs >= kOpeningAuctionMs) {
      state_.nowMs = kOpeningAuctionMs;
      Trade(true);
      nextTickMs_ = DrawGap();
    }
    while (nextTickMs_ <= timeMs) {
      state_.nowMs = nextTickMs_;
      if (state_.nowMs >= burstEndMs_) PlanBurst(burstEndMs_);
      Trade();
      nextTickMs_ += DrawGap();
    }
  }
  state_.nowMs = timeMs;
}

void StockEngine::AdvanceTo(int64_t elapsedMs) {
  const int64_t dayMs = kSessionMs - startMs_;  // clock time one simulated day lasts
  elapsedMs = std::max<int64_t>(elapsedMs, 0);
  const int64_t day = elapsedMs / dayMs;
  if (day - state_.dayIndex > kMaxCatchUpDays) {
    state_.dayIndex = static_cast<int>(day - kMaxCatchUpDays);
  }
  while (state_.dayIndex < day) {
    RunUntil(kSessionMs);
    // A stock that stays suspended or at its limit starts every day from the same close, so its
    // price never runs away.
    StartDay(mode_ == StockMode::kTrading ? state_.last : base_);
    ++state_.dayIndex;
    RunUntil(startMs_);
  }
  RunUntil(static_cast<int32_t>(startMs_ + elapsedMs % dayMs));
}

// Buyers get fewer the further the price stands above the day's anchor, and the other way round,
// so the walk wanders but stays mostly away from the limits.
double StockEngine::BuyProbability() const {
  const double band = std::max(1, state_.limitUp - state_.limitDown);
  const double offset = (state_.bestBid + state_.bestAsk - 2.0 * Anchor()) / band;
  const double tilt = InBurst() ? kBurstTilt * burstSide_ : 0.0;
  return std::clamp(0.5 - 0.6 * offset + tilt, 0.1, 0.9);
}

uint32_t StockEngine::NextOrderNo() {
  lastOrderNo_ += static_cast<uint32_t>(random_.Between(1, 40));
  return lastOrderNo_;
}

// Every window of 25 consecutive ticks holds all four size classes; the rest are drawn, larger in
// a burst.
StockEngine::SizeClass StockEngine::ChooseClass(uint32_t id, bool burst) {
  if (id % 25 == 7) return SizeClass::kHuge;
  if (id % 10 == 3) return SizeClass::kBig;
  if (id % 5 == 1) return SizeClass::kMiddle;
  if (id % 5 == 4) return SizeClass::kSmall;
  const double u = burst ? 0.5 + 0.5 * random_.Unit() : random_.Unit();
  if (u < 0.72) return SizeClass::kSmall;
  if (u < 0.92) return SizeClass::kMiddle;
  if (u < 0.98) return SizeClass::kBig;
  return SizeClass::kHuge;
}

// Lots whose amount falls in the size class at `price`.
int32_t StockEngine::LotsFor(SizeClass sizeClass, int32_t price) {
  const int64_t lotMilli = int64_t{std::max<int32_t>(price, 1)} * state_.tickMilli * kSharesPerLot;
  int64_t low = 1;
  int64_t high = 1;
  switch (sizeClass) {
    case SizeClass::kSmall: {
      const double u = random_.Unit();
      const int64_t most = (kMiddleMilli - 1000) / lotMilli;
      return static_cast<int32_t>(1 + static_cast<int64_t>(u * u * static_cast<double>(most)));
    }
    case SizeClass::kMiddle:
      low = (kMiddleMilli + lotMilli - 1) / lotMilli;
      high = kBigMilli / lotMilli;
      break;
    case SizeClass::kBig:
      low = kBigMilli / lotMilli + 1;
      high = (kHugeMilli - 1000) / lotMilli;
      break;
    case SizeClass::kHuge:
      low = (kHugeMilli + lotMilli - 1) / lotMilli;
      high = low * 3;
      break;
  }
  return static_cast<int32_t>(random_.Between(low, std::max(low, high)));
}

// One trade at the clock. The opening auction's trade is one large match.
void StockEngine::Trade(bool auction) {
  if (mode_ == StockMode::kLimitUp) {
    TradeAtLimit();
    return;
  }
  StockState& s = state_;
  const uint32_t id = ++lastTickId_;
  const bool buy = random_.Chance(BuyProbability());
  const int32_t price = buy ? s.bestAsk : s.bestBid;
  const SizeClass sizeClass = auction ? (random_.Chance(0.7) ? SizeClass::kBig : SizeClass::kHuge)
                                      : ChooseClass(id, InBurst());
  const int32_t lots = LotsFor(sizeClass, price);
  if (buy) {
    if (Consume(s.asks[0], lots)) LiftAsk();
  } else {
    if (Consume(s.bids[0], lots)) HitBid();
  }
  MoveOrders();
  // Quotes are also pulled: now and then a best level is withdrawn whole. This, more than trades
  // eating through the deep levels, is what walks the price.
  if (random_.Chance(kWithdrawChance)) {
    if (random_.Chance(BuyProbability())) {
      LiftAsk();
    } else {
      HitBid();
    }
  }
  Record(price, lots, buy);
}

// A trade of a stock at its upper limit: a seller meets the front of the buyers' queue at the
// limit, and new buyers join it, so the queue never runs dry.
void StockEngine::TradeAtLimit() {
  StockState& s = state_;
  const uint32_t id = ++lastTickId_;
  const int32_t lots = LotsFor(ChooseClass(id, InBurst()), s.limitUp);
  if (Consume(s.bids[0], lots)) FillLevel(s.bids[0]);
  if (random_.Chance(0.5) && s.bids[0].orders.size() < kMaxQueue) {
    s.bids[0].orders.push_back(DrawOrderLots(random_));
    s.bids[0].totalLots += s.bids[0].orders.back();
  }
  Record(s.limitUp, lots, false);
}

void StockEngine::Record(int32_t price, int32_t lots, bool buy) {
  StockState& s = state_;
  Tick tick;
  tick.id = lastTickId_;
  tick.timeMs = s.nowMs;
  tick.price = price;
  tick.lots = lots;
  tick.amountMilli = int64_t{price} * s.tickMilli * kSharesPerLot * lots;
  tick.buy = buy;
  tick.buyOrderNo = NextOrderNo();
  tick.sellOrderNo = NextOrderNo();
  s.ticks.push_back(tick);
  if (s.ticks.size() > kMaxTicks) s.ticks.pop_front();

  if (!traded_) {
    s.open = s.high = s.low = price;
    traded_ = true;
  }
  s.high = std::max(s.high, price);
  s.low = std::min(s.low, price);
  s.last = price;
  s.lastLots = lots;
  s.volumeShares += int64_t{lots} * kSharesPerLot;
  s.amountMilli += tick.amountMilli;
}

// The best ask is gone (taken or withdrawn): the asks move up a tick, unless the far level would
// pass the limit, in which case fresh sellers refill the best ask. Buyers mostly follow the price
// up.
void StockEngine::LiftAsk() {
  StockState& s = state_;
  if (s.bestAsk + kBookLevels > s.limitUp) {
    FillLevel(s.asks[0]);
    return;
  }
  std::rotate(s.asks.begin(), s.asks.begin() + 1, s.asks.end());  // drops level 0, opens a far one
  FillLevel(s.asks.back());
  ++s.bestAsk;
  if (s.bestAsk - s.bestBid >= 2 && random_.Chance(0.7)) {
    std::rotate(s.bids.rbegin(), s.bids.rbegin() + 1, s.bids.rend());  // opens level 0
    FillLevel(s.bids.front());
    ++s.bestBid;
  }
}

// The mirror of LiftAsk: the best bid is gone, the bids move down a tick.
void StockEngine::HitBid() {
  StockState& s = state_;
  if (s.bestBid - kBookLevels < s.limitDown) {
    FillLevel(s.bids[0]);
    return;
  }
  std::rotate(s.bids.begin(), s.bids.begin() + 1, s.bids.end());
  FillLevel(s.bids.back());
  --s.bestBid;
  if (s.bestAsk - s.bestBid >= 2 && random_.Chance(0.7)) {
    std::rotate(s.asks.rbegin(), s.asks.rbegin() + 1, s.asks.rend());
    FillLevel(s.asks.front());
    --s.bestAsk;
  }
}

BookLevel& StockEngine::PickLevel() {
  int index = 0;
  while (index < kBookLevels - 1 && random_.Chance(0.45)) ++index;
  return random_.Chance(0.5) ? state_.bids[index] : state_.asks[index];
}

// New orders join the queues, a few leave them, and a wide spread gets a better price inside it.
void StockEngine::MoveOrders() {
  StockState& s = state_;
  for (int64_t n = random_.Between(0, 2); n > 0; --n) {
    BookLevel& level = PickLevel();
    if (level.orders.size() < kMaxQueue) {
      level.orders.push_back(DrawOrderLots(random_));
      level.totalLots += level.orders.back();
    }
  }
  if (random_.Chance(0.35)) {
    BookLevel& level = PickLevel();
    if (level.orders.size() > 1) {
      const auto at =
          level.orders.begin() + random_.Between(1, static_cast<int64_t>(level.orders.size()) - 1);
      level.totalLots -= *at;
      level.orders.erase(at);
    }
  }
  if (s.bestAsk - s.bestBid >= 2 && random_.Chance(0.5)) {
    if (random_.Chance(0.5)) {
      std::rotate(s.bids.rbegin(), s.bids.rbegin() + 1, s.bids.rend());
      FillLevel(s.bids.front());
      ++s.bestBid;
    } else {
      std::rotate(s.asks.rbegin(), s.asks.rbegin() + 1, s.asks.rend());
      FillLevel(s.asks.front());
      --s.bestAsk;
    }
  }
}

}  // namespace tenlevel
