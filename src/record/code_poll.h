#pragma once
// One code's poll: the real-time ticks, the pages that fill a gap before them, and the ten-level
// book, each request retried with a back-off, nothing stored until the poll is whole.

#include <atomic>
#include <chrono>
#include <string>

#include "record/record_store.h"
#include "settings/settings.h"
#include "web/request_session.h"

namespace tenlevel::record {

// Retries of one request: the wait starts at kFirstBackOff and doubles up to kLastBackOff, as the
// batch test backs off; when the attempt after a wait of kLastBackOff fails too, the request has
// failed for this round. A 4xx reply (a wrong key, an unknown code) fails it at once.
inline constexpr std::chrono::milliseconds kFirstBackOff{50};
inline constexpr std::chrono::milliseconds kLastBackOff{1000};

// Counters a poll adds to; shared by the pool's workers.
struct PollCounters {
  std::atomic<long long> replies{0};   // replies that arrived (any status)
  std::atomic<long long> usable{0};    // replies the poll could use
  std::atomic<long long> failures{0};  // attempts that brought no usable reply
};

// The market's clock now, "YYYY-MM-DD HH:MM:SS.fff": China's time (UTC+8, no daylight saving),
// whatever the machine's zone. Thread-safe.
std::string MarketStamp();

// Polls `code` for `day` (the trading day its trades are stored under):
//  1. the real-time ticks "&zb=CODE". When the oldest of their trades is not stored yet (a
//     pause, the start, a new day), the pages "&zb=CODE&page=N" are read from page 1 on, each once
//     the previous is in, until a page's oldest trade is stored or the day's last page is read.
//     Pages read one after another overlap or touch, since the day only grows at its newest end,
//     so the trades stored for a day never have a hole: when the fill fails, the ticks and the
//     pages are kept as raw replies only, and the next poll tries again.
//  2. the ten-level book "&two=CODE": a usable one goes to the books, anything else to the
//     replies.
// When the replies show the market began the day again (a real-time reply of trades none of which
// is held, numbered below the highest stored for the day; or a fill that reads the day's opening
// trade while the day's stored trades begin with another), `poll.restart` says so and the poll
// ends there: nothing of it may be stored.
// Every request is a POST of ServiceBody (percent-encoded fields) on `session` that follows no
// redirect, so the key goes nowhere but the service URL. `poll.succeeded` tells whether every
// request brought a usable reply. False when the calling worker was asked
// to stop before the poll was whole (nothing of it must be stored). Blocking; `session` must not
// be used by another thread meanwhile.
bool PollCode(const std::string& code, const std::string& day, const Settings& settings,
              RequestSession& session, RecordStore& store, PollCounters& counters, CodePoll& poll);

}  // namespace tenlevel::record
