/*
 * Counts replies and failures and files each latency into a fixed histogram under one mutex, so
 * Summarise reads a consistent snapshot from any thread. Percentiles are read back as bucket
 * midpoints in milliseconds, and the summary is rendered either as a text line or as a JSON
 * object.
 */
#include "cli/batch_tally.h"

#include <bit>
#include <cstdio>

#include "text/text.h"

namespace tenlevel {

// Below 32 µs each microsecond has its own bucket; above that, the top six bits pick the bucket,
// so each doubling spans 32 buckets of width 2^shift. For example, 100 µs has bit width 7, so
// shift is 1, 100 >> 1 = 50, sub is 18 and the bucket is 32 * 2 + 18 = 82.
int BatchTally::Bucket(uint64_t micros) {
  if (micros < kSubBuckets) return static_cast<int>(micros);
  int octave = std::bit_width(micros) - 1;  // >= 5
  int shift = octave - std::bit_width(static_cast<unsigned>(kSubBuckets)) + 1;
  int sub = static_cast<int>((micros >> shift) - kSubBuckets);
  int bucket = kSubBuckets * (shift + 1) + sub;
  return bucket < kBuckets ? bucket : kBuckets - 1;
}

// Inverts Bucket: bucket 82 gives shift 1 and low (32 + 18) << 1 = 100, so its midpoint is 101 µs.
// Buckets below 32 return their exact value, and buckets 32..63 (shift 0) return the bucket plus
// 0.5.
double BatchTally::BucketMiddle(int bucket) {
  if (bucket < kSubBuckets) return bucket;
  int shift = bucket / kSubBuckets - 1;
  double low =
      static_cast<double>(static_cast<uint64_t>(kSubBuckets + bucket % kSubBuckets) << shift);
  return low + static_cast<double>(uint64_t{1} << shift) / 2;
}

void BatchTally::Add(bool usable, std::chrono::microseconds latency) {
  // Negative latencies count as 0 µs.
  uint64_t micros = latency.count() > 0 ? static_cast<uint64_t>(latency.count()) : 0;
  std::lock_guard lock(mutex_);
  ++(usable ? usable_ : failures_);
  ++histogram_[Bucket(micros)];
}

// The caller must hold mutex_. The rank is fraction * total rounded up: 0.99 of 186 requests is
// 184.14, giving rank 185, and the first bucket whose running count reaches the rank gives the
// value.
double BatchTally::PercentileMs(double fraction) const {
  uint64_t total = usable_ + failures_;
  if (total == 0) return 0;
  auto rank = static_cast<uint64_t>(fraction * static_cast<double>(total) + 0.999999);
  if (rank < 1) rank = 1;
  uint64_t seen = 0;
  for (int b = 0; b < kBuckets; ++b) {
    seen += histogram_[b];
    if (seen >= rank) return BucketMiddle(b) / 1000.0;
  }
  return BucketMiddle(kBuckets - 1) / 1000.0;
}

BatchSummary BatchTally::Summarise(std::chrono::duration<double> elapsed) const {
  std::lock_guard lock(mutex_);
  BatchSummary s;
  s.usable = usable_;
  s.failures = failures_;
  s.requests = usable_ + failures_;
  s.seconds = elapsed.count();
  // The rate is 0 when no time has elapsed, so there is no division by zero.
  s.requestsPerSecond = s.seconds > 0 ? static_cast<double>(s.requests) / s.seconds : 0;
  s.p50Ms = PercentileMs(0.50);
  s.p99Ms = PercentileMs(0.99);
  return s;
}

std::string SummaryText(const BatchSummary& s) {
  char text[256];
  std::snprintf(text, sizeof text,
                "requests %llu, usable replies %llu, failures %llu, %.1f requests/s, "
                "latency p50 %.2f ms, p99 %.2f ms\n",
                static_cast<unsigned long long>(s.requests),
                static_cast<unsigned long long>(s.usable),
                static_cast<unsigned long long>(s.failures), s.requestsPerSecond, s.p50Ms, s.p99Ms);
  return text;
}

Json SummaryJson(const BatchSummary& s) {
  return {{"requests", s.requests},
          {"usable", s.usable},
          {"failures", s.failures},
          {"seconds", NumberJson(RoundTo(s.seconds, 3))},
          {"requestsPerSecond", NumberJson(RoundTo(s.requestsPerSecond, 2))},
          {"latencyMs",
           {{"p50", NumberJson(RoundTo(s.p50Ms, 3))}, {"p99", NumberJson(RoundTo(s.p99Ms, 3))}}}};
}

}  // namespace tenlevel
