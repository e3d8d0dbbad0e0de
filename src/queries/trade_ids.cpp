#include "queries/trade_ids.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tenlevel {
namespace {

constexpr size_t kBlockBytes = size_t{64} << 10;
constexpr size_t kFirstSlots = 64;

}  // namespace

struct TradeIds::Block {
  explicit Block(size_t size) : bytes(new char[size]), capacity(size) {}
  std::unique_ptr<char[]> bytes;
  size_t used = 0;
  size_t capacity;
};

size_t TradeIds::SlotOf(std::string_view id) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = std::hash<std::string_view>{}(id) & mask;; slot = (slot + 1) & mask) {
    const std::string_view held = slots_[slot];
    if (held.data() == nullptr || held == id) return slot;
  }
}

bool TradeIds::Contains(std::string_view id) const {
  return size_ > 0 && slots_[SlotOf(id)].data() != nullptr;
}

void TradeIds::Reserve(size_t count) {
  size_t wanted = kFirstSlots;
  while (wanted < 2 * count) wanted *= 2;
  if (wanted <= slots_.size()) return;
  std::vector<std::string_view> held;
  held.reserve(size_);
  for (std::string_view id : slots_) {
    if (id.data() != nullptr) held.push_back(id);
  }
  slots_.assign(wanted, std::string_view());
  for (std::string_view id : held) slots_[SlotOf(id)] = id;
}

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
  if (2 * (size_ + 1) > slots_.size()) Reserve(size_ + 1);
  const size_t slot = SlotOf(id);
  if (slots_[slot].data() != nullptr) return false;
  Block& block = RoomFor(id.size());
  // An empty identity still gets a place in a block, so that its view has data.
  char* copy = block.bytes.get() + block.used;
  if (!id.empty()) std::memcpy(copy, id.data(), id.size());
  block.used += id.size();
  slots_[slot] = std::string_view(copy, id.size());
  ++size_;
  return true;
}

}  // namespace tenlevel
