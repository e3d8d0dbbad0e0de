#pragma once
// The compact content stores of the in-memory window: a rich-text box's runs as spans of the box's
// text with interned formats, and a list view's cells as spans of one text buffer. A display of
// thousands of entries then costs a few appends per entry and no allocation of its own.
//
// Neither store is thread-safe; the window guards them with its lock.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "window/window_ops.h"

namespace tenlevel {

// One run of a rich-text box: its text and format.
struct RichRun {
  std::string text;
  CharFormat format;
};

// The runs of one rich-text box, each a span of the box's text in one of the box's formats.
class RunStore {
 public:
  // Records the bytes [begin, end) of the box's text as a new run in `format`. Every call makes a
  // run of its own, even when it continues the previous run's format.
  void Add(size_t begin, size_t end, const CharFormat& format);
  // Makes room for `count` more runs.
  void Reserve(size_t count) { spans_.reserve(spans_.size() + count); }
  // Forgets every run and format.
  void Clear();
  // The runs in order, their texts taken from `text` (the box's text the spans point into).
  std::vector<RichRun> Snapshot(std::string_view text) const;

 private:
  struct Span {
    size_t begin = 0;
    size_t end = 0;
    uint32_t format = 0;  // index into formats_
  };
  struct FormatHash {
    size_t operator()(const CharFormat& format) const;
  };
  uint32_t Intern(const CharFormat& format);

  std::vector<Span> spans_;
  std::vector<CharFormat> formats_;  // each distinct format once
  std::unordered_map<CharFormat, uint32_t, FormatHash> formatIds_;
  uint32_t lastFormat_ = 0;  // the format of the latest run, tried first
};

// The cells of one list view: rows of a fixed number of columns, every cell's text a span of one
// buffer. A replaced cell's old bytes are reclaimed once they make up half the buffer.
class CellStore {
 public:
  explicit CellStore(size_t columns = 0) : columns_(columns) {}

  // Appends a row of empty cells; returns its 0-based index.
  size_t AddRow();
  // Sets a cell's text; false (nothing changed) when the row or column is out of range.
  bool Set(size_t row, size_t column, std::string_view text);
  // Removes every row.
  void Clear();
  size_t Rows() const { return rows_; }
  // Every row's cells, in order.
  std::vector<std::vector<std::string>> Snapshot() const;
  // Bytes the buffer holds, replaced texts included (for tests of the reclaiming).
  size_t BufferSize() const { return buffer_.size(); }

 private:
  struct Span {
    size_t begin = 0;
    size_t size = 0;
  };
  void Compact();

  size_t columns_;
  size_t rows_ = 0;
  std::string buffer_;
  std::vector<Span> cells_;  // row by row
  size_t unused_ = 0;        // bytes of buffer_ no cell points to
};

}  // namespace tenlevel
