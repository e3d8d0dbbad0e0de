#pragma once
// The simulated market: for every stock of the universe a ten-level book with its order queues, a
// tick history and the day's figures, driven by a seeded random walk inside the daily limits.
//
// Prices are integer fen (0.01 yuan); volumes are whole lots of 100 shares. Time is the trading
// time of a day in milliseconds since the 09:30 open, morning and afternoon sessions back to back
// (0 = 09:30:00.000, 7,200,000 = 13:00:00.000, 14,400,000 = 15:00:00.000), so the lunch break holds
// no trade. Each simulated day starts with its first half hour already traded and then follows the
// clock: when the clock has run 3.5 hours the day closes and the next one starts from the close.
//
// A day reads like a real one on a chart: it opens with a call-auction trade at 09:25
// (kOpeningAuctionMs), drifts along a trend drawn for the day with noise around it, trades more
// often near the open and the close than at midday, and has bursts of heavy trading that push the
// price. The whole day's trades are kept.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tenlevel {

inline constexpr int kBookLevels = 10;
inline constexpr int32_t kSessionMs = 4 * 3600 * 1000;
inline constexpr int32_t kHistoryMs = 30 * 60 * 1000;
// The opening call auction's trade, five minutes before the open (09:25:00.000).
inline constexpr int32_t kOpeningAuctionMs = -5 * 60 * 1000;
// The most ticks a stock keeps; a day stays well below it (about 8,000), it only bounds memory.
inline constexpr size_t kMaxTicks = 30000;

struct Tick {
  uint32_t id = 0;
  int32_t timeMs = 0;  // trading time of the day; kOpeningAuctionMs for the opening auction
  int32_t priceFen = 0;
  int32_t lots = 0;
  int64_t amountYuan = 0;  // priceFen * lots: exact whole yuan
  uint32_t buyOrderNo = 0;
  uint32_t sellOrderNo = 0;
  bool buy = false;  // the buyer took the ask
};

// One price level: its orders in queue order, each in lots.
struct BookLevel {
  int64_t totalLots = 0;  // always the sum of `orders`
  std::vector<int32_t> orders;
};

// One stock as the replies see it. Invariants after every step: limitDownFen <= bid prices <
// ask prices <= limitUpFen; level i of the bids is priced bestBidFen - i and of the asks
// bestAskFen + i; every level holds at least one order.
struct StockState {
  std::string code;
  std::string name;  // GBK
  int dayIndex = 0;
  int32_t nowMs = 0;
  int32_t prevCloseFen = 0;
  int32_t limitUpFen = 0;
  int32_t limitDownFen = 0;
  int32_t openFen = 0;
  int32_t highFen = 0;
  int32_t lowFen = 0;
  int32_t lastFen = 0;
  int32_t lastLots = 0;
  int64_t volumeShares = 0;
  int64_t amountYuan = 0;
  int32_t bestBidFen = 0;
  int32_t bestAskFen = 0;
  std::array<BookLevel, kBookLevels> bids;
  std::array<BookLevel, kBookLevels> asks;
  std::deque<Tick> ticks;  // today's, oldest first, at most the last kMaxTicks
};

// Milliseconds since the market started; the market asks it on every visit.
using ElapsedClock = std::function<int64_t()>;
// Wall time since this call (a steady clock).
ElapsedClock WallClock();
// Always 0: the market never moves, so the same request always gets the same reply.
ElapsedClock FrozenClock();

class Market {
 public:
  // Builds the universe for `seed` and trades its first half hour. `clock` must be thread-safe.
  Market(uint64_t seed, ElapsedClock clock);
  ~Market();
  Market(const Market&) = delete;
  Market& operator=(const Market&) = delete;

  // Brings the stock `code` up to the clock and runs `visit` on it under the stock's own lock (so
  // `visit` must not visit another stock). False, without calling `visit`, for an unknown code.
  // Thread-safe; visits of different stocks run in parallel.
  bool Visit(std::string_view code, const std::function<void(const StockState&)>& visit);

  // Every known code, in universe order. Thread-safe.
  const std::vector<std::string>& Codes() const { return codes_; }

 private:
  struct Engine;
  Engine* Find(std::string_view code) const;

  ElapsedClock clock_;
  std::vector<std::unique_ptr<Engine>> engines_;
  std::vector<std::pair<int, Engine*>> index_;  // by numeric code, sorted
  std::vector<std::string> codes_;
};

}  // namespace tenlevel
