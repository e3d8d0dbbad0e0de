/*
 * Keeps per-list row colour registrations in two levels: the registry maps a (window pointer,
 * list) pair to a shared RowColourTable, and each table maps rows to colours under its own mutex.
 * Register creates a table on first use through Table, while ClearList, Find and Rows go through
 * Existing and never create one. The registry lock is released before a table's lock is taken, so
 * the two are never held together.
 */
#include "window/row_colours.h"

#include <functional>

namespace tenlevel {

void RowColourTable::Set(int row, RowColours colours) {
  std::lock_guard lock(mutex_);
  rows_[row] = colours;
}

void RowColourTable::Clear() {
  std::lock_guard lock(mutex_);
  rows_.clear();
}

std::optional<RowColours> RowColourTable::Find(int row) const {
  std::lock_guard lock(mutex_);
  auto it = rows_.find(row);
  if (it == rows_.end()) return std::nullopt;
  return it->second;
}

std::map<int, RowColours> RowColourTable::Snapshot() const {
  std::lock_guard lock(mutex_);
  // Copies the unordered rows into an ordered map, so callers get them by ascending row.
  return std::map<int, RowColours>(rows_.begin(), rows_.end());
}

size_t RowColourRegistry::KeyHash::operator()(const Key& key) const {
  // Lists 3 and 4 of one window hash to values exactly one apart.
  return std::hash<const void*>()(key.first) * 31u + static_cast<size_t>(key.second);
}

RowColourRegistry& RowColourRegistry::Instance() {
  static RowColourRegistry registry;
  return registry;
}

std::shared_ptr<RowColourTable> RowColourRegistry::Table(const WindowOps* window, Control list) {
  std::lock_guard lock(mutex_);
  // operator[] inserts an empty pointer for a new key, which the next line fills.
  auto& table = tables_[Key{window, list}];
  if (!table) table = std::make_shared<RowColourTable>();
  return table;
}

std::shared_ptr<RowColourTable> RowColourRegistry::Existing(const WindowOps* window,
                                                            Control list) const {
  std::lock_guard lock(mutex_);
  auto it = tables_.find(Key{window, list});
  return it == tables_.end() ? nullptr : it->second;
}

void RowColourRegistry::Register(const WindowOps* window, Control list, int row,
                                 RowColours colours) {
  Table(window, list)->Set(row, colours);
}

void RowColourRegistry::ClearList(const WindowOps* window, Control list) {
  if (auto table = Existing(window, list)) table->Clear();
}

std::optional<RowColours> RowColourRegistry::Find(const WindowOps* window, Control list,
                                                  int row) const {
  auto table = Existing(window, list);
  return table ? table->Find(row) : std::nullopt;
}

std::map<int, RowColours> RowColourRegistry::Rows(const WindowOps* window, Control list) const {
  auto table = Existing(window, list);
  return table ? table->Snapshot() : std::map<int, RowColours>();
}

void RowColourRegistry::ForgetWindow(const WindowOps* window) {
  std::lock_guard lock(mutex_);
  // Tables already handed out keep living through their shared_ptr; only the registry's references
  // are dropped.
  std::erase_if(tables_, [window](const auto& entry) { return entry.first.first == window; });
}

}  // namespace tenlevel
