/*
 * Builds large benchmark replies by asking a simulated market for one reply of each query kind and
 * repeating its records until a byte size is reached. Grow keeps each sample's head fields once
 * and hands the repeated parts to Cycle. SampleReply caches each result under one mutex.
 * RecordDelimiter names the separator Grow repeats for each kind.
 */
#include "reply_samples.h"

#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "sim/market.h"
#include "sim/service.h"

namespace tenlevel {
namespace {

constexpr const char* kKey = "bench-key";

std::string Ask(Market& market, const std::string& fields) {
  return AnswerDataRequest(market, kKey, fields + "&key=" + kKey).body;
}

// `units` joined by `separator` (each followed by it when `closed`), cycling until `bytes`.
std::string Cycle(const std::vector<std::string_view>& units, std::string_view separator,
                  bool closed, size_t bytes) {
  std::string text;
  // The loop stops once the text reaches `bytes`, so it overshoots by at most one unit and
  // separator: units a and b, separator ',', 5 bytes give 'a,b,a' open and 'a,b,a,' closed; no
  // units give an empty text.
  for (size_t i = 0; text.size() < bytes && !units.empty(); ++i) {
    if (i > 0 && !closed) text += separator;
    text += units[i % units.size()];
    if (closed) text += separator;
  }
  return text;
}

// An order-queue side with its three head fields and volumes cycled to `bytes`.
std::string GrowSide(std::string_view section, size_t bytes) {
  auto fields = SplitViews(section, "|");
  std::string head = std::string(fields[0]) + "|" + std::string(fields[1]) + "|" +
                     std::string(fields[2]) + "|";
  std::vector<std::string_view> volumes(fields.begin() + 3, fields.end());
  // The volumes get what is left after the head, and at least one byte, so a side keeps one volume
  // whenever it has one.
  return head + Cycle(volumes, "|", false, bytes > head.size() ? bytes - head.size() : 1);
}

std::string Grow(ReplyKind kind, size_t bytes) {
  // Seed 1 and a frozen clock make the samples the same on every call; this market is only reached
  // under SampleReply's lock.
  static Market market(1, FrozenClock());
  switch (kind) {
    case ReplyKind::kTenLevels: {
      std::string sample = Ask(market, "&two=600123");
      std::string quote = TextBefore(sample, "|");
      std::string trade = TextBetween(sample, "[", "]");
      std::string bids = TextBetween(sample, "|", "[");
      std::string asks = TextAfterLast(sample, "]");
      // Each book side gets half of what follows the quote: 10,000 bytes with a 40-byte quote give
      // 4,980 a side, while a size no larger than the sample keeps one level a side.
      const size_t half = bytes > sample.size() ? (bytes - quote.size()) / 2 : 1;
      return quote + "|" + Cycle(SplitViews(bids, ","), ",", false, half) + "[" + trade + "]" +
             Cycle(SplitViews(asks, ","), ",", false, half);
    }
    case ReplyKind::kOrderQueue: {
      std::string sample = Ask(market, "&wt=600123");
      auto sections = SplitViews(sample, "||||");
      return GrowSide(sections[0], bytes / 2) + "||||" + GrowSide(sections[1], bytes / 2);
    }
    case ReplyKind::kBigOrders:
      return Cycle(SplitViews(Ask(market, "&da=600123"), "|"), "|", false, bytes);
    case ReplyKind::kTicks:
      return Cycle(SplitViews(Ask(market, "&zb=600123"), ","), ",", false, bytes);
    case ReplyKind::kTickPage: {
      std::string sample = Ask(market, "&zb=600123&page=1");
      std::string head = TextBefore(sample, "^^") + "^^";
      std::string records = sample.substr(head.size());
      // Tick-page records each end with '/', so they are cycled closed, keeping that ending after
      // the last record too.
      return head + Cycle(SplitViews(records, "/"), "/", true, bytes - head.size());
    }
  }
  return {};
}

}  // namespace

const std::string& SampleReply(ReplyKind kind, size_t bytes) {
  static std::mutex mutex;
  static std::map<std::pair<ReplyKind, size_t>, std::string> made;
  std::lock_guard lock(mutex);
  // Each (kind, size) is grown once; map nodes never move, so references returned earlier stay
  // valid as later sizes are added.
  auto [it, added] = made.try_emplace({kind, bytes});
  if (added) it->second = Grow(kind, bytes);
  return it->second;
}

char RecordDelimiter(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::kTenLevels: return ',';
    case ReplyKind::kOrderQueue: return '|';
    case ReplyKind::kBigOrders: return '|';
    case ReplyKind::kTicks: return ',';
    case ReplyKind::kTickPage: return '/';
  }
  return ',';
}

}  // namespace tenlevel
