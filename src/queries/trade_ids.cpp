#include "queries/trade_ids.h"

#include <algorithm>
#include <cstring>

namespace tenlevel {
namespace {

constexpr size_t kBlockBytes = size_t{64} << 10;

}  // namespace

struct TradeIds::Block {
  explicit Block(size_t size) : bytes(new char[size]), capacity(size) {}
  std::unique_ptr<char[]> bytes;
  size_t used = 0;
  size_t capacity;
};

TradeIds::Block& TradeIds::RoomFor(size_t bytes) {
  // A block another copy holds too is not written again: that copy may be adding to it on
  // another thread.
  if (blocks_.empty() || blocks_.back().use_count() > 1 ||
      blocks_.back()->capacity - blocks_.back()->used < bytes) {
    blocks_.push_back(std::make_shared<Block>(std::max(kBlockBytes, bytes)));
  }
  return *blocks_.back();
}

bool TradeIds::Insert(std::string_view id) {
  auto [it, added] = views_.insert(id);
  if (!added) return false;
  Block& block = RoomFor(id.size());
  char* copy = block.bytes.get() + block.used;
  if (!id.empty()) std::memcpy(copy, id.data(), id.size());
  block.used += id.size();
  // The caller's text becomes the set's own copy of it: equal text, so its hash and place stay
  // right (one lookup per identity instead of two).
  const_cast<std::string_view&>(*it) = std::string_view(copy, id.size());
  return true;
}

}  // namespace tenlevel
