#pragma once
// The simulated market: every stock of every board the market table lists, each with a ten-level
// book and its order queues, a tick history and the day's figures, driven by a seeded random walk
// inside the daily limits. The built-in universe (universe.h) is made once; any other valid code
// gets a stock of its own the first time it is asked for, made from the seed and the code alone.
//
// Prices are integers in the stock's tick (StockState::tickMilli thousandths of a yuan: 10 on most
// boards, 1 for funds and Shanghai's B shares); amounts are integer thousandths of a yuan, so they
// stay exact on either tick; volumes are whole lots of 100 shares. Time is the trading time of a
// day in milliseconds since the 09:30 open, morning and afternoon sessions back to back
// (0 = 09:30:00.000, 7,200,000 = 13:00:00.000, 14,400,000 = 15:00:00.000), so the lunch break holds
// no trade; times before the open are negative. Each simulated day starts at the market's start
// time (by default 10:00, its first half hour already traded) and then follows the clock: when the
// clock has run from the start to 15:00 the day closes and the next one starts from the close.
//
// A day reads like a real one on a chart: it opens with a call-auction trade at 09:25
// (kOpeningAuctionMs), drifts along a trend drawn for the day with noise around it, trades more
// often near the open and the close than at midday, and has bursts of heavy trading that push the
// price. The whole day's trades are kept.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tenlevel {

inline constexpr int kBookLevels = 10;
inline constexpr int32_t kSessionMs = 4 * 3600 * 1000;
inline constexpr int32_t kHistoryMs = 30 * 60 * 1000;
// The opening call auction's trade, five minutes before the open (09:25:00.000).
inline constexpr int32_t kOpeningAuctionMs = -5 * 60 * 1000;
// The earliest start of the market's clock, 09:00:00.000: before the call auction.
inline constexpr int32_t kEarliestStartMs = -30 * 60 * 1000;
// The most ticks a stock keeps; a day stays well below it (about 8,000), it only bounds memory.
inline constexpr size_t kMaxTicks = 30000;
// The most stocks made on demand that are kept at once; the least recently visited goes first.
// A stock made on demand holds about 150 KB at the close (some 4,000 ticks of 40 bytes and its
// book; 30 KB at 10:00), so a market asked for every code in turn stays near 300 MB (benchmark
// figure 13), while a watchlist, a batch file or a user trying codes by hand stays far below the
// bound and keeps its stocks.
inline constexpr size_t kMaxOnDemandStocks = 2000;

struct Tick {
  uint32_t id = 0;
  int32_t timeMs = 0;  // trading time of the day; kOpeningAuctionMs for the opening auction
  int32_t price = 0;   // in the stock's tick
  int32_t lots = 0;
  int64_t amountMilli = 0;  // price x shares in thousandths of a yuan: exact
  uint32_t buyOrderNo = 0;
  uint32_t sellOrderNo = 0;
  bool buy = false;  // the buyer took the ask
};

// One price level: its orders in queue order, each in lots. A level without orders is absent (a
// side at the limit, a suspended stock): the replies write it as price 0 and volume 0.
struct BookLevel {
  int64_t totalLots = 0;  // always the sum of `orders`
  std::vector<int32_t> orders;
};

// One stock as the replies see it; every price is in the stock's tick. Invariants after every step:
// limitDown <= bid prices < ask prices <= limitUp for the levels present; level i of the bids is
// priced bestBid - i and of the asks bestAsk + i. A trading stock has every level present; a stock
// at its upper limit has no asks, a suspended one no level at all. No tick before the opening
// auction: until then the day's prices are the previous close.
struct StockState {
  std::string code;
  std::string name;  // GBK
  int tickMilli = 10;  // the price tick in thousandths of a yuan (the market table's)
  int dayIndex = 0;
  int32_t nowMs = 0;
  int32_t prevClose = 0;
  int32_t limitUp = 0;
  int32_t limitDown = 0;
  int32_t open = 0;
  int32_t high = 0;
  int32_t low = 0;
  int32_t last = 0;
  int32_t lastLots = 0;
  int64_t volumeShares = 0;
  int64_t amountMilli = 0;
  int32_t bestBid = 0;
  int32_t bestAsk = 0;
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

class StockEngine;  // stock_engine.h

class Market {
 public:
  // Builds the universe for `seed` and trades it up to `startMs` (trading time, kEarliestStartMs
  // to below kSessionMs; by default 10:00). Keeps at most `maxOnDemand` (at least 1) stocks made
  // on demand. `clock` must be thread-safe.
  Market(uint64_t seed, ElapsedClock clock, int32_t startMs = kHistoryMs,
         size_t maxOnDemand = kMaxOnDemandStocks);
  ~Market();
  Market(const Market&) = delete;
  Market& operator=(const Market&) = delete;

  // Brings the stock `code` up to the clock and runs `visit` on it under the stock's own lock (so
  // `visit` must not visit another stock). A code of the universe, or any other code of a board
  // with stocks (ListingOf; not an index, not the delisted code), is visited; a code outside the
  // universe gets its stock made on demand, the same for the same seed whatever was asked before.
  // False, without calling `visit`, for any other code. Thread-safe; visits of different stocks
  // run in parallel.
  bool Visit(std::string_view code, const std::function<void(const StockState&)>& visit);

  // Every code of the universe, in universe order. Thread-safe.
  const std::vector<std::string>& Codes() const { return codes_; }
  // The seed the market was made from.
  uint64_t Seed() const { return seed_; }

  // The market's day and trading time at the clock, as every stock visited now has them.
  // Thread-safe.
  struct Moment {
    int dayIndex = 0;
    int32_t nowMs = 0;
  };
  Moment Now() const;

  // How many stocks made on demand are kept now. Thread-safe.
  size_t OnDemandCount() const;

 private:
  StockEngine* FindBuiltIn(int number) const;
  std::shared_ptr<StockEngine> OnDemand(std::string_view code, int number);

  uint64_t seed_;
  ElapsedClock clock_;
  int32_t startMs_;
  size_t maxOnDemand_;
  std::vector<std::unique_ptr<StockEngine>> engines_;
  std::vector<std::pair<int, StockEngine*>> index_;  // by numeric code, sorted
  std::vector<std::string> codes_;

  // Stocks made on demand, most recently visited first; a visit holds its own reference, so an
  // evicted stock lives on until its last visit ends.
  mutable std::mutex onDemandMutex_;
  std::list<std::pair<int, std::shared_ptr<StockEngine>>> onDemand_;
  std::unordered_map<int, decltype(onDemand_)::iterator> onDemandIndex_;
};

}  // namespace tenlevel
