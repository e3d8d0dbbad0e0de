#pragma once
// RowColourRegistry: the process-wide record of which rows of which list views carry their own
// text and background colours.
//
// Workers register colours (through ListSetRowColour) while the window thread reads them to paint,
// so every member is thread-safe and a reader sees each registration whole or not at all. Colours
// apply from the first registration on; clearing a list drops its registrations, so a refilled
// row never shows colours left over from an earlier fill. A painted row's lookup is one hash probe.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "window/window_ops.h"

namespace tenlevel {

struct RowColours {
  Colour text = kAutoColour;
  Colour background = kAutoColour;
  bool operator==(const RowColours&) const = default;
};

// The registrations of one list view: row -> colours. Thread-safe.
class RowColourTable {
 public:
  // Registers the colours of `row`; a later registration of the same row replaces the earlier.
  void Set(int row, RowColours colours);
  // Drops every registration.
  void Clear();
  // The colours registered for `row`, or nullopt. O(1).
  std::optional<RowColours> Find(int row) const;
  // Every registration, by row.
  std::map<int, RowColours> Snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<int, RowColours> rows_;
};

// The registry, keyed by window and list. Thread-safe.
class RowColourRegistry {
 public:
  // The one registry of the process.
  static RowColourRegistry& Instance();

  // The table of (`window`, `list`), created empty on first use. The table stays shared with the
  // caller after ForgetWindow, so a painter holding it never reads freed memory.
  std::shared_ptr<RowColourTable> Table(const WindowOps* window, Control list);

  // Registers `colours` for `row` of (`window`, `list`).
  void Register(const WindowOps* window, Control list, int row, RowColours colours);
  // Drops the registrations of (`window`, `list`).
  void ClearList(const WindowOps* window, Control list);
  // The colours of `row` of (`window`, `list`), or nullopt.
  std::optional<RowColours> Find(const WindowOps* window, Control list, int row) const;
  // Every registration of (`window`, `list`), by row.
  std::map<int, RowColours> Rows(const WindowOps* window, Control list) const;

  // Forgets every list of `window`; called when a window goes away, so that a later window at the
  // same address starts without colours.
  void ForgetWindow(const WindowOps* window);

 private:
  using Key = std::pair<const WindowOps*, Control>;
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  std::shared_ptr<RowColourTable> Existing(const WindowOps* window, Control list) const;

  mutable std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<RowColourTable>, KeyHash> tables_;
};

}  // namespace tenlevel
