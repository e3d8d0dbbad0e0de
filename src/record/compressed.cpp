#include "record/compressed.h"

#include <zstd.h>

namespace tenlevel::record {
namespace {

// Fast, and already most of what the replies give: they are short and alike.
constexpr int kLevel = 3;
// A frame that claims more than this is no reply of the service.
constexpr unsigned long long kMaxBytes = 64ull << 20;

}  // namespace

std::string Compress(std::string_view bytes) {
  std::string frame(ZSTD_compressBound(bytes.size()), '\0');
  const size_t size = ZSTD_compress(frame.data(), frame.size(), bytes.data(), bytes.size(), kLevel);
  // Compressing into a buffer of ZSTD_compressBound cannot fail.
  frame.resize(ZSTD_isError(size) ? 0 : size);
  return frame;
}

std::optional<std::string> Decompress(std::string_view frame) {
  const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > kMaxBytes) {
    return std::nullopt;
  }
  std::string bytes(size, '\0');
  const size_t read = ZSTD_decompress(bytes.data(), bytes.size(), frame.data(), frame.size());
  if (ZSTD_isError(read) || read != size) return std::nullopt;
  return bytes;
}

}  // namespace tenlevel::record
