#pragma once
// The raw replies a recording keeps, compressed as zstd frames (any zstd tool reads them). Pure and
// thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace tenlevel::record {

// `bytes` as one zstd frame that records its size.
std::string Compress(std::string_view bytes);

// The bytes of a frame written by Compress; nullopt when `frame` is no whole zstd frame with its
// size.
std::optional<std::string> Decompress(std::string_view frame);

}  // namespace tenlevel::record
