#pragma once
// Replies of the five data queries grown to a chosen size, for the throughput benchmarks. The
// samples come from the simulated market directly (no HTTP); growing repeats their records, queue
// entries or book levels, so every grown reply parses like a real one.

#include <cstddef>
#include <string>

namespace tenlevel {

enum class ReplyKind { kTenLevels, kOrderQueue, kBigOrders, kTicks, kTickPage };

// A reply of `kind` of at least `bytes` bytes (and at most one record more). Thread-safe after the
// first call.
const std::string& SampleReply(ReplyKind kind, size_t bytes);

// The delimiter between the records (or fields) of a reply of `kind`.
char RecordDelimiter(ReplyKind kind);

}  // namespace tenlevel
