/*
 * Builds one StockEngine per universe stock at construction and sorts them by numeric code for
 * binary search; any other valid code gets an engine made on first visit and kept in a
 * most-recently-visited list, with a hash index over it, both under onDemandMutex_. Visit picks
 * the engine, reads the shared clock, brings the engine up to that time under the engine's own
 * mutex and only then runs the caller's function. Now derives the market's day and time from the
 * same clock, with no stock involved.
 */
#include "sim/market.h"

#include <algorithm>
#include <chrono>

#include "market/stock_code.h"
#include "sim/sim_random.h"
#include "sim/stock_engine.h"
#include "sim/universe.h"

namespace tenlevel {
namespace {

// Tells the walks of stocks made on demand apart from the universe's (seeded 1 to 100).
constexpr uint64_t kOnDemandTag = 0x64656D616E64ull;

// Expects digits only: Visit checks IsStockCode first and the universe supplies its own codes.
// "600123" gives 600123; "000001" gives 1.
int CodeNumber(std::string_view code) {
  int number = 0;
  for (char c : code) number = number * 10 + (c - '0');
  return number;
}

}  // namespace

// `start` is taken once, here; every call of the returned clock measures from it.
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

// startMs is clamped into [kEarliestStartMs, kSessionMs - 1], so 20,000,000 becomes 14,399,999,
// and a bound of 0 becomes 1.
Market::Market(uint64_t seed, ElapsedClock clock, int32_t startMs, size_t maxOnDemand)
    : seed_(seed),
      clock_(std::move(clock)),
      startMs_(std::clamp(startMs, kEarliestStartMs, kSessionMs - 1)),
      maxOnDemand_(std::max<size_t>(maxOnDemand, 1)) {
  const std::vector<StockInfo> universe = BuildUniverse(seed);
  for (size_t i = 0; i < universe.size(); ++i) {
    // Universe stock i is seeded MixSeed(seed, i + 1), the 1 to 100 that kOnDemandTag keeps stocks
    // made on demand apart from.
    auto engine = std::make_unique<StockEngine>(universe[i], MixSeed(seed, i + 1), startMs_);
    index_.emplace_back(CodeNumber(universe[i].code), engine.get());
    codes_.push_back(universe[i].code);
    engines_.push_back(std::move(engine));
  }
  // Pairs with equal numbers would be ordered by pointer; FindBuiltIn's lower_bound compares only
  // the number.
  std::sort(index_.begin(), index_.end());
}

Market::~Market() = default;

// Binary search over the sorted index; nullptr means the code is not in the universe and may be
// made on demand.
StockEngine* Market::FindBuiltIn(int number) const {
  const auto it = std::lower_bound(index_.begin(), index_.end(), std::make_pair(number, nullptr),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return it != index_.end() && it->first == number ? it->second : nullptr;
}

// The kept stock of `code`, made (outside the lock: making one trades its morning) when there is
// none. Two visits that make the same stock at once make the same one; the first kept is used.
std::shared_ptr<StockEngine> Market::OnDemand(std::string_view code, int number) {
  {
    // A hit is spliced to the front; list splicing keeps the iterators stored in onDemandIndex_
    // valid.
    std::lock_guard lock(onDemandMutex_);
    const auto found = onDemandIndex_.find(number);
    if (found != onDemandIndex_.end()) {
      onDemand_.splice(onDemand_.begin(), onDemand_, found->second);
      return found->second->second;
    }
  }
  // Made without the lock because building an engine trades its morning; an invalid code yields no
  // info and Visit returns false.
  const std::optional<StockInfo> info = MadeUpStock(seed_, code);
  if (!info) return nullptr;
  auto made = std::make_shared<StockEngine>(
      *info, MixSeed(MixSeed(seed_, kOnDemandTag), static_cast<uint64_t>(number)), startMs_);
  std::lock_guard lock(onDemandMutex_);
  // If another visit stored this code while ours was being built, that engine is returned and ours
  // is discarded.
  const auto [at, inserted] = onDemandIndex_.try_emplace(number);
  if (!inserted) return at->second->second;
  onDemand_.emplace_front(number, std::move(made));
  at->second = onDemand_.begin();
  // The new entry is at the front and the bound is at least 1, so eviction only drops older
  // entries from the back; the returned pointer keeps the new one alive either way.
  while (onDemand_.size() > maxOnDemand_) {
    onDemandIndex_.erase(onDemand_.back().first);
    onDemand_.pop_back();
  }
  return onDemand_.front().second;
}

bool Market::Visit(std::string_view code, const std::function<void(const StockState&)>& visit) {
  if (!IsStockCode(code)) return false;
  const int number = CodeNumber(code);
  StockEngine* engine = FindBuiltIn(number);
  std::shared_ptr<StockEngine> made;
  if (engine == nullptr) {
    made = OnDemand(code, number);
    if (!made) return false;
    engine = made.get();
  }
  // The clock is read before the stock's lock, so a visit that waits on the lock still advances to
  // the time it was asked at.
  const int64_t elapsed = clock_();
  std::lock_guard lock(engine->mutex);
  engine->AdvanceTo(elapsed);
  visit(engine->State());
  return true;
}

// A day lasts from startMs_ to the close. With startMs_ 1,800,000 the day is 12,600,000 ms, so
// elapsed 13,000,000 gives day 1 at 2,200,000. A negative clock counts as 0.
Market::Moment Market::Now() const {
  const int64_t dayMs = kSessionMs - startMs_;
  const int64_t elapsed = std::max<int64_t>(clock_(), 0);
  return Moment{static_cast<int>(elapsed / dayMs),
                static_cast<int32_t>(startMs_ + elapsed % dayMs)};
}

size_t Market::OnDemandCount() const {
  // Locked because OnDemand may be inserting or evicting at the same time.
  std::lock_guard lock(onDemandMutex_);
  return onDemand_.size();
}

}  // namespace tenlevel
