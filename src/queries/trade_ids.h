#pragma once
// TradeIds: a set of trade identities that owns their text. Each identity is copied once into a
// block of text; blocks are shared by the copies of a set and never change once another copy
// shares them, so copying a set copies no identity text, and a day of thousands of trades keeps
// them in a few blocks instead of a string each.

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tenlevel {

class TradeIds {
 public:
  // The identities, as views into the set's own blocks: valid as long as the set or a copy of it.
  const std::unordered_set<std::string_view>& Views() const { return views_; }
  size_t Size() const { return views_.size(); }
  bool Contains(std::string_view id) const { return views_.contains(id); }
  // Adds a copy of `id` unless the set holds it already; true when added.
  bool Insert(std::string_view id);
  // Makes room for `count` identities in all.
  void Reserve(size_t count) { views_.reserve(count); }

 private:
  struct Block;
  // Room for `bytes` more in a block that only this set holds (a new one if need be).
  Block& RoomFor(size_t bytes);

  std::vector<std::shared_ptr<Block>> blocks_;
  std::unordered_set<std::string_view> views_;
};

}  // namespace tenlevel
