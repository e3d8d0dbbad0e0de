#pragma once
// The round the store benchmarks store: every code's real-time reply of fresh trades, as the
// recorder's polls hand them to its store.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "record/record_store.h"

namespace tenlevel::record {

// `codes` codes from 600000 up, each a real-time reply of `tradesPerReply` trades of the day
// 2026-12-14, newest first. With `withBody` each reply carries the text its trades were read
// from (the store then checks that they give it back); without, none. Pure.
inline std::vector<CodePoll> RoundPolls(int codes, int tradesPerReply, bool withBody) {
  std::vector<CodePoll> polls;
  for (int c = 0; c < codes; ++c) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 600000 + c);
    PolledReply reply{"ticks", 0, "2026-12-14 10:00:00.000"};
    for (int n = tradesPerReply; n > 0; --n) {
      char time[16];
      std::snprintf(time, sizeof time, "10:%02d:%02d.%03d", n / 60 % 60, n % 60, n * 7 % 1000);
      RecordedTrade trade{std::to_string(n),
                          time,
                          "10." + std::to_string(10 + n % 90),
                          100LL * (n % 50 + 1),
                          1000LL * n,
                          std::to_string(100000 + n),
                          std::to_string(200000 + n),
                          n % 2 ? "2" : "1"};
      if (withBody) {
        reply.body += (n < tradesPerReply ? "," : "") + trade.field1 + "|" + trade.time + "|" +
                      trade.price + "|" + std::to_string(trade.volume) + "|" +
                      std::to_string(trade.sizeFigure) + "|" + trade.field6 + "|" + trade.field7 +
                      "|" + trade.direction;
      }
      reply.trades.push_back(std::move(trade));
    }
    reply.keep = false;
    polls.push_back(CodePoll{code, "2026-12-14", {std::move(reply)}});
  }
  return polls;
}

}  // namespace tenlevel::record
