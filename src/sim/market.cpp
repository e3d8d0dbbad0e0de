#include "sim/market.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "sim/sim_random.h"
#include "sim/universe.h"

namespace tenlevel {
namespace {

constexpr int64_t kDayMs = kSessionMs - kHistoryMs;  // clock time one simulated day lasts
// The mean time between trades at midday, the quietest time of the day; about 7,000 trades a day.
constexpr double kMeanGapMs = 3500.0;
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

enum class SizeClass { kSmall, kMiddle, kBig, kHuge };

int32_t DrawOrderLots(SimRandom& random) {
  const double u = random.Unit();
  if (u < 0.60) return static_cast<int32_t>(random.Between(1, 19));
  if (u < 0.85) return static_cast<int32_t>(random.Between(20, 99));
  if (u < 0.97) return static_cast<int32_t>(random.Between(100, 999));
  return static_cast<int32_t>(random.Between(1000, 3000));
}

void FillLevel(BookLevel& level, SimRandom& random) {
  level.orders.clear();
  level.totalLots = 0;
  const int64_t count = random.Between(2, 60);
  for (int64_t i = 0; i < count; ++i) {
    level.orders.push_back(DrawOrderLots(random));
    level.totalLots += level.orders.back();
  }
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

// Every window of 25 consecutive ticks holds all four size classes; the rest are drawn, larger in
// a burst.
SizeClass ChooseClass(uint32_t id, bool burst, SimRandom& random) {
  if (id % 25 == 7) return SizeClass::kHuge;
  if (id % 10 == 3) return SizeClass::kBig;
  if (id % 5 == 1) return SizeClass::kMiddle;
  if (id % 5 == 4) return SizeClass::kSmall;
  const double u = burst ? 0.5 + 0.5 * random.Unit() : random.Unit();
  if (u < 0.72) return SizeClass::kSmall;
  if (u < 0.92) return SizeClass::kMiddle;
  if (u < 0.98) return SizeClass::kBig;
  return SizeClass::kHuge;
}

// Lots whose amount (price in fen times lots, in yuan) falls in the class: small below 40,000,
// middle 40,000 to 200,000, big above 200,000 and below 1,000,000, huge from 1,000,000.
int32_t LotsFor(SizeClass sizeClass, int32_t priceFen, SimRandom& random) {
  const int64_t p = std::max<int32_t>(priceFen, 1);
  int64_t low = 1;
  int64_t high = 1;
  switch (sizeClass) {
    case SizeClass::kSmall: {
      const double u = random.Unit();
      return static_cast<int32_t>(1 + static_cast<int64_t>(u * u * static_cast<double>(39999 / p)));
    }
    case SizeClass::kMiddle:
      low = (40000 + p - 1) / p;
      high = 200000 / p;
      break;
    case SizeClass::kBig:
      low = 200000 / p + 1;
      high = 999999 / p;
      break;
    case SizeClass::kHuge:
      low = (1000000 + p - 1) / p;
      high = low * 3;
      break;
  }
  return static_cast<int32_t>(random.Between(low, std::max(low, high)));
}

template <typename Levels>
void ShiftTowardFront(Levels& levels, SimRandom& random) {  // drops level 0, opens a far one
  std::rotate(levels.begin(), levels.begin() + 1, levels.end());
  FillLevel(levels.back(), random);
}

template <typename Levels>
void ShiftTowardBack(Levels& levels, SimRandom& random) {  // drops the far level, opens level 0
  std::rotate(levels.rbegin(), levels.rbegin() + 1, levels.rend());
  FillLevel(levels.front(), random);
}

}  // namespace

struct Market::Engine {
  explicit Engine(uint64_t seed) : random(seed) {}

  std::mutex mutex;
  SimRandom random;
  StockState state;
  int32_t baseFen = 0;  // where the price drifts back to over the days
  // Where the price drifts back to within the day: from the opening anchor by the day's trend,
  // in proportion to the time traded.
  int32_t openAnchorFen = 0;
  int32_t trendFen = 0;
  int32_t nextTickMs = 0;
  int32_t burstStartMs = 0;  // the next burst, or the running one, starts here
  int32_t burstEndMs = 0;    // and runs while the clock is before this
  int burstSide = 0;         // +1 buyers push, -1 sellers push
  uint32_t lastTickId = 0;
  uint32_t lastOrderNo = 0;
  bool traded = false;  // a trade happened today

  void StartDay(int32_t prevCloseFen);
  void RunUntil(int32_t timeMs);
  void AdvanceTo(int64_t elapsedMs);

 private:
  int32_t DrawGap();
  double Activity() const;
  bool InBurst() const { return state.nowMs >= burstStartMs && state.nowMs < burstEndMs; }
  void PlanBurst(int32_t afterMs);
  int32_t AnchorFen() const;
  double BuyProbability() const;
  void Trade(bool auction = false);
  void LiftAsk();
  void HitBid();
  void MoveOrders();
  BookLevel& PickLevel();
  uint32_t NextOrderNo();
};

void Market::Engine::StartDay(int32_t prevCloseFen) {
  StockState& s = state;
  const PriceLimits limits = DailyLimits(s.code, prevCloseFen);
  s.prevCloseFen = prevCloseFen;
  s.limitUpFen = limits.upFen;
  s.limitDownFen = limits.downFen;
  s.openFen = s.highFen = s.lowFen = s.lastFen = prevCloseFen;
  s.lastLots = 0;
  s.volumeShares = 0;
  s.amountYuan = 0;
  s.ticks.clear();
  s.nowMs = kOpeningAuctionMs;
  traded = false;
  PlanBurst(0);
  // Ten distinct prices per side inside the limits: bestBid - 9 >= limitDown, bestAsk + 9 <=
  // limitUp.
  const int32_t lowestBid = s.limitDownFen + kBookLevels - 1;
  const int32_t highestBid = s.limitUpFen - kBookLevels;
  const int64_t gap =
      prevCloseFen * random.Between(-kOpeningGapBasisPoints, kOpeningGapBasisPoints) / 10000;
  s.bestBidFen = std::clamp(static_cast<int32_t>(prevCloseFen + gap), lowestBid, highestBid);
  s.bestAskFen = s.bestBidFen + 1;
  for (BookLevel& level : s.bids) FillLevel(level, random);
  for (BookLevel& level : s.asks) FillLevel(level, random);
  const int64_t drift = prevCloseFen * random.Between(-300, 300) / 10000;
  openAnchorFen =
      std::clamp(static_cast<int32_t>(prevCloseFen + (baseFen - prevCloseFen) / 3 + drift),
                 lowestBid, highestBid);
  trendFen = static_cast<int32_t>(prevCloseFen *
                                  random.Between(-kTrendBasisPoints, kTrendBasisPoints) / 10000);
  Trade(true);
  nextTickMs = DrawGap();
}

void Market::Engine::PlanBurst(int32_t afterMs) {
  const double gap = -std::log(1.0 - random.Unit()) * kMeanBurstGapMs;
  burstStartMs = afterMs + static_cast<int32_t>(std::min(gap, static_cast<double>(kSessionMs)));
  burstEndMs = burstStartMs + static_cast<int32_t>(random.Between(60, 120)) * 1000;
  burstSide = random.Chance(0.5) ? 1 : -1;
}

// How busy trading is at the clock: highest at the open and the close, lowest at midday, and
// kBurstActivity times that in a burst.
double Market::Engine::Activity() const {
  const double dayShare = std::clamp(static_cast<double>(state.nowMs) / kSessionMs, 0.0, 1.0);
  const double fromMidday = 2.0 * dayShare - 1.0;
  const double activity = 1.0 + (kEdgeActivity - 1.0) * fromMidday * fromMidday;
  return InBurst() ? activity * kBurstActivity : activity;
}

int32_t Market::Engine::DrawGap() {
  const double gap = -std::log(1.0 - random.Unit()) * kMeanGapMs / Activity();
  return static_cast<int32_t>(std::clamp(gap, 20.0, 60000.0));
}

int32_t Market::Engine::AnchorFen() const {
  const int64_t traded = std::clamp<int64_t>(state.nowMs, 0, kSessionMs);
  const int32_t anchor = openAnchorFen + static_cast<int32_t>(trendFen * traded / kSessionMs);
  return std::clamp(anchor, state.limitDownFen + kBookLevels - 1, state.limitUpFen - kBookLevels);
}

void Market::Engine::RunUntil(int32_t timeMs) {
  timeMs = std::min(timeMs, kSessionMs);
  if (timeMs <= state.nowMs) return;
  while (nextTickMs <= timeMs) {
    state.nowMs = nextTickMs;
    if (state.nowMs >= burstEndMs) PlanBurst(burstEndMs);
    Trade();
    nextTickMs += DrawGap();
  }
  state.nowMs = timeMs;
}

void Market::Engine::AdvanceTo(int64_t elapsedMs) {
  elapsedMs = std::max<int64_t>(elapsedMs, 0);
  const int64_t day = elapsedMs / kDayMs;
  if (day - state.dayIndex > kMaxCatchUpDays) {
    state.dayIndex = static_cast<int>(day - kMaxCatchUpDays);
  }
  while (state.dayIndex < day) {
    RunUntil(kSessionMs);
    StartDay(state.lastFen);
    ++state.dayIndex;
    RunUntil(kHistoryMs);
  }
  RunUntil(static_cast<int32_t>(kHistoryMs + elapsedMs % kDayMs));
}

// Buyers get fewer the further the price stands above the day's anchor, and the other way round,
// so the walk wanders but stays mostly away from the limits.
double Market::Engine::BuyProbability() const {
  const double band = std::max(1, state.limitUpFen - state.limitDownFen);
  const double offset = (state.bestBidFen + state.bestAskFen - 2.0 * AnchorFen()) / band;
  const double tilt = InBurst() ? kBurstTilt * burstSide : 0.0;
  return std::clamp(0.5 - 0.6 * offset + tilt, 0.1, 0.9);
}

uint32_t Market::Engine::NextOrderNo() {
  lastOrderNo += static_cast<uint32_t>(random.Between(1, 40));
  return lastOrderNo;
}

// One trade at the clock. The opening auction's trade is one large match.
void Market::Engine::Trade(bool auction) {
  StockState& s = state;
  const uint32_t id = ++lastTickId;
  const bool buy = random.Chance(BuyProbability());
  const int32_t price = buy ? s.bestAskFen : s.bestBidFen;
  const SizeClass sizeClass = auction ? (random.Chance(0.7) ? SizeClass::kBig : SizeClass::kHuge)
                                      : ChooseClass(id, InBurst(), random);
  const int32_t lots = LotsFor(sizeClass, price, random);
  if (buy) {
    if (Consume(s.asks[0], lots)) LiftAsk();
  } else {
    if (Consume(s.bids[0], lots)) HitBid();
  }
  MoveOrders();
  // Quotes are also pulled: now and then a best level is withdrawn whole. This, more than trades
  // eating through the deep levels, is what walks the price.
  if (random.Chance(kWithdrawChance)) {
    if (random.Chance(BuyProbability())) {
      LiftAsk();
    } else {
      HitBid();
    }
  }

  Tick tick;
  tick.id = id;
  tick.timeMs = s.nowMs;
  tick.priceFen = price;
  tick.lots = lots;
  tick.amountYuan = static_cast<int64_t>(price) * lots;
  tick.buy = buy;
  tick.buyOrderNo = NextOrderNo();
  tick.sellOrderNo = NextOrderNo();
  s.ticks.push_back(tick);
  if (s.ticks.size() > kMaxTicks) s.ticks.pop_front();

  if (!traded) {
    s.openFen = s.highFen = s.lowFen = price;
    traded = true;
  }
  s.highFen = std::max(s.highFen, price);
  s.lowFen = std::min(s.lowFen, price);
  s.lastFen = price;
  s.lastLots = lots;
  s.volumeShares += static_cast<int64_t>(lots) * 100;
  s.amountYuan += tick.amountYuan;
}

// The best ask is gone (taken or withdrawn): the asks move up a fen, unless the far level would
// pass the limit, in which case fresh sellers refill the best ask. Buyers mostly follow the price
// up.
void Market::Engine::LiftAsk() {
  StockState& s = state;
  if (s.bestAskFen + kBookLevels > s.limitUpFen) {
    FillLevel(s.asks[0], random);
    return;
  }
  ShiftTowardFront(s.asks, random);
  ++s.bestAskFen;
  if (s.bestAskFen - s.bestBidFen >= 2 && random.Chance(0.7)) {
    ShiftTowardBack(s.bids, random);
    ++s.bestBidFen;
  }
}

// The mirror of LiftAsk: the best bid is gone, the bids move down a fen.
void Market::Engine::HitBid() {
  StockState& s = state;
  if (s.bestBidFen - kBookLevels < s.limitDownFen) {
    FillLevel(s.bids[0], random);
    return;
  }
  ShiftTowardFront(s.bids, random);
  --s.bestBidFen;
  if (s.bestAskFen - s.bestBidFen >= 2 && random.Chance(0.7)) {
    ShiftTowardBack(s.asks, random);
    --s.bestAskFen;
  }
}

BookLevel& Market::Engine::PickLevel() {
  int index = 0;
  while (index < kBookLevels - 1 && random.Chance(0.45)) ++index;
  return random.Chance(0.5) ? state.bids[index] : state.asks[index];
}

// New orders join the queues, a few leave them, and a wide spread gets a better price inside it.
void Market::Engine::MoveOrders() {
  StockState& s = state;
  for (int64_t n = random.Between(0, 2); n > 0; --n) {
    BookLevel& level = PickLevel();
    if (level.orders.size() < kMaxQueue) {
      level.orders.push_back(DrawOrderLots(random));
      level.totalLots += level.orders.back();
    }
  }
  if (random.Chance(0.35)) {
    BookLevel& level = PickLevel();
    if (level.orders.size() > 1) {
      const auto at =
          level.orders.begin() + random.Between(1, static_cast<int64_t>(level.orders.size()) - 1);
      level.totalLots -= *at;
      level.orders.erase(at);
    }
  }
  if (s.bestAskFen - s.bestBidFen >= 2 && random.Chance(0.5)) {
    if (random.Chance(0.5)) {
      ShiftTowardBack(s.bids, random);
      ++s.bestBidFen;
    } else {
      ShiftTowardBack(s.asks, random);
      --s.bestAskFen;
    }
  }
}

ElapsedClock WallClock() {
  const auto start = std::chrono::steady_clock::now();
  return [start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
}

ElapsedClock FrozenClock() {
  return [] { return int64_t{0}; };
}

Market::Market(uint64_t seed, ElapsedClock clock) : clock_(std::move(clock)) {
  const std::vector<StockInfo> universe = BuildUniverse(seed);
  for (size_t i = 0; i < universe.size(); ++i) {
    auto engine = std::make_unique<Engine>(MixSeed(seed, i + 1));
    engine->state.code = universe[i].code;
    engine->state.name = universe[i].name;
    engine->baseFen = universe[i].prevCloseFen;
    engine->lastTickId = static_cast<uint32_t>(engine->random.Between(100000, 900000));
    engine->lastOrderNo = static_cast<uint32_t>(engine->random.Between(1000000, 9000000));
    engine->StartDay(universe[i].prevCloseFen);
    engine->RunUntil(kHistoryMs);
    index_.emplace_back(std::stoi(universe[i].code), engine.get());
    codes_.push_back(universe[i].code);
    engines_.push_back(std::move(engine));
  }
  std::sort(index_.begin(), index_.end());
}

Market::~Market() = default;

Market::Engine* Market::Find(std::string_view code) const {
  if (!IsSixDigitCode(code)) return nullptr;
  int number = 0;
  for (char c : code) number = number * 10 + (c - '0');
  const auto it = std::lower_bound(index_.begin(), index_.end(), std::make_pair(number, nullptr),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return it != index_.end() && it->first == number ? it->second : nullptr;
}

bool Market::Visit(std::string_view code, const std::function<void(const StockState&)>& visit) {
  Engine* engine = Find(code);
  if (engine == nullptr) return false;
  const int64_t elapsed = clock_();
  std::lock_guard lock(engine->mutex);
  engine->AdvanceTo(elapsed);
  visit(engine->state);
  return true;
}

}  // namespace tenlevel
