#pragma once
// Where a recorder that stores into ClickHouse keeps its local queue, and what names it there.

#include <cstdint>
#include <string>

namespace tenlevel::record {

// The local queue's size (its file and write-ahead log) past which the recorder stops: 1 GiB.
inline constexpr uintmax_t kDefaultQueueLimit = 1ULL << 30;

// The host name's letters, digits, '.', '-' and '_' ("host" when none is left).
std::string RecorderHost();

// A recorder's identity: "host-pid-YYYYMMDDTHHMMSSZ-N" (RecorderHost, the start in UTC, N counting
// the recorders this process started: two recorders of one process never share one). Thread-safe.
std::string NewRecorderIdentity();

// "$XDG_DATA_HOME/tenlevel/queue-<identity>.sqlite" (~/.local/share when XDG_DATA_HOME is unset or
// empty; "" when neither it nor HOME is set). Pure but for the environment.
std::string QueuePath(const std::string& identity);

// The part (0 to parts - 1) a six-digit code belongs to: the 32-bit FNV-1a hash of its digits,
// modulo `parts` (at least 1). The same code is always in the same part. Pure.
uint32_t ShardOf(const std::string& code, uint32_t parts);

}  // namespace tenlevel::record
