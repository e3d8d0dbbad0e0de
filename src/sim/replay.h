#pragma once
// The simulated service answering from a recorded day: the five data queries and the quote
// endpoint, as the service would have answered at a moment of that day. The moment starts at a
// chosen time of day (by default the day's first recorded trade, see Recording::FirstMomentMs) and
// runs at a chosen speed.
//
// A code's trades are known from the opening auction (09:25) on, its book only from the moment the
// recording holds one that had arrived by then (on the market's clock, see recording.h):
//   ten levels   the latest such book, as recorded
//   order queue  the best bid and ask of that book, each level's volume as one order (a book does
//                not show the orders that make up a level)
//   big orders, ticks, tick pages
//                the day's recorded trades up to the moment, through the simulator's own builders
//   quote line   the book's name, prices and five levels a side, with the last price, high, low,
//                volume and amount brought up to the moment by the trades
// Before the code's first book (from 09:25 on), the big orders, ticks and tick pages are served
// all the same, and the quote line without levels: the name, the previous close and the limits
// come from the code's latest book of the day (they hold all day), everything else from the
// trades. The ten levels and the order queue answer as for an unknown code until the first book.
// A code without any book that day, and every code before 09:25 without a book by then, is
// unknown: the service's usual 404 text (the empty line from the quote endpoint). A database that
// cannot be read answers 500.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sim/market.h"
#include "sim/recorded_market.h"
#include "sim/recording.h"
#include "sim/service.h"

namespace tenlevel {

inline constexpr double kMaxReplaySpeed = 10000;

struct ReplayOptions {
  std::optional<int32_t> startMs;  // time of day to start at; unset: Recording::FirstMomentMs
  double speed = 1;                // 0 to kMaxReplaySpeed; 0 holds the moment
  ElapsedClock clock;              // time since the replay started; empty: the wall clock
};

class ReplayResponder : public Responder {
 public:
  // Serves `recording` (not null). The clock starts now.
  ReplayResponder(std::unique_ptr<Recording> recording, ReplayOptions options);

  // The moment the replay stands at: ms since midnight of the recorded day, at most the day's
  // last millisecond. Thread-safe.
  int32_t MomentMs() const;
  const Recording& recording() const { return *recording_; }

  SimReply AnswerData(std::string_view accessKey, std::string_view body) override;
  std::string AnswerQuotes(std::string_view symbols) override;

 private:
  enum class Lookup { kFound, kUnknown, kUnreadable };
  // The recorded book of `code` at `momentMs` into `book`, read into `stock` and `prices`.
  Lookup BookAt(std::string_view code, int32_t momentMs, std::string& book, StockState& stock,
                BookPrices& prices);
  // BookAt, then the trades up to `momentMs` added to `stock`. Before the code's first book, from
  // the opening auction on, the day's figures of its latest book without its levels (`booked`
  // false) and the trades.
  Lookup StockAt(std::string_view code, int32_t momentMs, std::string& book, StockState& stock,
                 BookPrices& prices, bool& booked);

  std::unique_ptr<Recording> recording_;
  int32_t startMs_ = 0;
  double speed_ = 1;
  ElapsedClock clock_;
};

}  // namespace tenlevel
