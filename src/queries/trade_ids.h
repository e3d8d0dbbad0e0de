#pragma once
// TradeIds: a set of trade identities that owns their text. Each identity is copied once into a
// block of text; blocks are shared by the copies of a set and never written again once another
// copy shares them, so copying a set copies no identity text. The identities are found through
// one open-addressed table of views, so a day of thousands of trades costs a few blocks and one
// table, not a string and a node each.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace tenlevel {

class TradeIds {
 public:
  size_t Size() const { return size_; }
  bool Contains(std::string_view id) const;
  // Adds a copy of `id` unless the set holds it already; true when added.
  bool Insert(std::string_view id);
  // Makes room for `count` identities in all, so that adding up to that many moves nothing.
  void Reserve(size_t count);

 private:
  struct Block;
  // Where `id` is, or the free slot where it belongs. The table is never full.
  size_t SlotOf(std::string_view id) const;
  // Room for `bytes` more in a block that only this set holds (a new one if need be).
  Block& RoomFor(size_t bytes);

  std::vector<std::shared_ptr<Block>> blocks_;
  // Power-of-two size, at most half full; a slot whose view has no data is free.
  std::vector<std::string_view> slots_;
  size_t size_ = 0;
};

}  // namespace tenlevel
