#include "window/window_store.h"

#include <cstring>
#include <functional>

namespace tenlevel {
namespace {

// Below this many unused bytes a list's buffer is never compacted.
constexpr size_t kCompactFloor = 4096;
// Up to this many formats a box's formats are searched one by one rather than through the hash.
constexpr size_t kScannedFormats = 16;

}  // namespace

size_t RunStore::FormatHash::operator()(const CharFormat& format) const {
  size_t hash = std::hash<std::string>{}(format.font);
  for (uint64_t part : {uint64_t{format.colour}, uint64_t(uint32_t(format.size)),
                        uint64_t(uint32_t(format.effects)), uint64_t(uint32_t(format.offset))}) {
    hash = hash * 1000003u ^ std::hash<uint64_t>{}(part);
  }
  return hash;
}

uint32_t RunStore::Intern(const CharFormat& format) {
  if (lastFormat_ < formats_.size() && formats_[lastFormat_] == format) return lastFormat_;
  // A box rarely holds more than a handful of formats: comparing them (colour first) is cheaper
  // than hashing the face name.
  if (formats_.size() <= kScannedFormats) {
    for (uint32_t id = 0; id < formats_.size(); ++id) {
      if (formats_[id] == format) return lastFormat_ = id;
    }
  }
  auto [it, added] = formatIds_.try_emplace(format, static_cast<uint32_t>(formats_.size()));
  if (added) formats_.push_back(format);
  lastFormat_ = it->second;
  return lastFormat_;
}

void RunStore::Add(size_t begin, size_t end, const CharFormat& format) {
  spans_.push_back(Span{begin, end, Intern(format)});
}

void RunStore::Clear() {
  spans_.clear();
  formats_.clear();
  formatIds_.clear();
  lastFormat_ = 0;
}

std::vector<RichRun> RunStore::Snapshot(std::string_view text) const {
  std::vector<RichRun> runs;
  runs.reserve(spans_.size());
  for (const Span& span : spans_) {
    runs.push_back(RichRun{std::string(text.substr(span.begin, span.end - span.begin)),
                           formats_[span.format]});
  }
  return runs;
}

size_t CellStore::AddRow() {
  cells_.resize(cells_.size() + columns_);
  return rows_++;
}

bool CellStore::Set(size_t row, size_t column, std::string_view text) {
  if (row >= rows_ || column >= columns_) return false;
  Span& cell = cells_[row * columns_ + column];
  if (text.size() <= cell.size) {
    // memmove: the new text may be a part of the old one.
    if (!text.empty()) std::memmove(buffer_.data() + cell.begin, text.data(), text.size());
    unused_ += cell.size - text.size();
    cell.size = text.size();
    return true;
  }
  unused_ += cell.size;
  cell = Span{buffer_.size(), text.size()};
  buffer_.append(text);
  if (unused_ >= kCompactFloor && unused_ * 2 >= buffer_.size()) Compact();
  return true;
}

void CellStore::Clear() {
  rows_ = 0;
  cells_.clear();
  buffer_.clear();
  unused_ = 0;
}

void CellStore::Compact() {
  std::string packed;
  packed.reserve(buffer_.size() - unused_);
  for (Span& cell : cells_) {
    const size_t begin = packed.size();
    packed.append(buffer_, cell.begin, cell.size);
    cell.begin = begin;
  }
  buffer_ = std::move(packed);
  unused_ = 0;
}

std::vector<std::vector<std::string>> CellStore::Snapshot() const {
  std::vector<std::vector<std::string>> rows(rows_);
  for (size_t r = 0; r < rows_; ++r) {
    rows[r].reserve(columns_);
    for (size_t c = 0; c < columns_; ++c) {
      const Span& cell = cells_[r * columns_ + c];
      rows[r].emplace_back(buffer_, cell.begin, cell.size);
    }
  }
  return rows;
}

}  // namespace tenlevel
