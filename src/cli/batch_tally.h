#pragma once
// Counting a batch run for the terminal client's summary: requests, usable replies, failures and
// the latency distribution, in constant memory however long the run lasts.

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "cli/json_text.h"

namespace tenlevel {

struct BatchSummary {
  uint64_t requests = 0;
  uint64_t usable = 0;
  uint64_t failures = 0;
  double seconds = 0;
  double requestsPerSecond = 0;
  double p50Ms = 0;  // 0 when there were no requests
  double p99Ms = 0;
};

// Latencies go into log-linear buckets (32 per doubling, so a percentile is within about 3%).
// Thread-safe.
class BatchTally {
 public:
  void Add(bool usable, std::chrono::microseconds latency);
  // The counts so far over a run of `elapsed`.
  BatchSummary Summarise(std::chrono::duration<double> elapsed) const;

 private:
  static constexpr int kSubBuckets = 32;
  static constexpr int kBuckets = kSubBuckets * 60;
  static int Bucket(uint64_t micros);
  static double BucketMiddle(int bucket);  // in microseconds
  double PercentileMs(double fraction) const;

  mutable std::mutex mutex_;
  uint64_t usable_ = 0, failures_ = 0;
  std::array<uint64_t, kBuckets> histogram_{};
};

// "requests 186, usable replies 186, failures 0, 62.0 requests/s, latency p50 0.41 ms, p99 1.20 ms"
// followed by a line break.
std::string SummaryText(const BatchSummary& summary);

// The summary as a JSON object: requests, usable, failures, seconds (to the millisecond),
// requestsPerSecond (to the hundredth), latencyMs {p50, p99} (to the microsecond).
Json SummaryJson(const BatchSummary& summary);

}  // namespace tenlevel
