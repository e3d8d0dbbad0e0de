// Searching, cutting, splitting and trimming GBK byte text.

#include "text/text.h"

#include <string.h>  // memmem

#include <cstdint>
#include <cstring>

namespace tenlevel {
namespace {

constexpr size_t kNone = std::string_view::npos;

unsigned char ByteAt(std::string_view text, size_t pos) {
  return static_cast<unsigned char>(text[pos]);
}

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Length of the space character at `pos` (1 for " ", 2 for A1 A1), 0 when it is no space.
size_t SpaceLength(std::string_view text, size_t pos) {
  if (text[pos] == ' ') return 1;
  if (ByteAt(text, pos) == 0xA1 && pos + 1 < text.size() && ByteAt(text, pos + 1) == 0xA1) return 2;
  return 0;
}

// Finds one search text at character boundaries. Boundaries are learned by walking forward from a
// position known to start a character, so one pass over the text costs O(n) however many candidate
// places the fast byte search turns up. One matcher serves one pass over one text.
class Matcher {
 public:
  // `needle` must not be empty. Position 0 is the first known boundary.
  Matcher(std::string_view text, std::string_view needle, bool ci)
      : text_(text), needle_(needle), ci_(ci) {
    const auto first = static_cast<unsigned char>(needle[0]);
    firstFolded_ = ci ? FoldAscii(first) : first;
    scanFolded_ = ci && firstFolded_ >= 'a' && firstFolded_ <= 'z';
  }

  // Declares that a character starts at `pos`: scanning goes on from there.
  void RestartAt(size_t pos) { boundary_ = pos; }

  // First match at or after `from` that starts a character, or kNone. `from` must not lie before
  // the last position given to RestartAt or returned by Next.
  size_t Next(size_t from) {
    for (;;) {
      const size_t candidate = Candidate(from);
      if (candidate == kNone) return kNone;
      if (ReachBoundary(candidate) && (!ci_ || MatchesFolded(candidate))) return candidate;
      from = candidate + 1;
    }
  }

 private:
  // Next place at or after `from` worth checking: an exact match when case matters, else a place
  // whose first byte fits.
  size_t Candidate(size_t from) const {
    const size_t n = text_.size();
    const size_t m = needle_.size();
    if (from > n || n - from < m) return kNone;
    const char* base = text_.data();
    const size_t span = n - from - m + 1;  // places where a match still fits
    if (!ci_ && m > 1) {
      const void* hit = memmem(base + from, n - from, needle_.data(), m);
      return hit ? static_cast<const char*>(hit) - base : kNone;
    }
    if (!scanFolded_) {
      const void* hit = std::memchr(base + from, firstFolded_, span);
      return hit ? static_cast<const char*>(hit) - base : kNone;
    }
    for (size_t i = from; i < from + span; ++i) {
      if (FoldAscii(ByteAt(text_, i)) == firstFolded_) return i;
    }
    return kNone;
  }

  // Walks the known boundary forward to `pos`; true when a character starts exactly there.
  bool ReachBoundary(size_t pos) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text_.data());
    size_t b = boundary_;
    // pos < size, so while b < pos a lead byte at b always has its second byte.
    while (b < pos) {
      // Eight bytes without a lead byte are eight single-byte characters: skip them at once.
      if (pos - b >= 8) {
        uint64_t word;
        std::memcpy(&word, p + b, sizeof word);
        if ((word & 0x8080808080808080ull) == 0) {
          b += 8;
          continue;
        }
      }
      b += (p[b] >= 0x80) ? 2 : 1;
    }
    boundary_ = b;
    return b == pos;
  }

  // Case-insensitive comparison at `pos` (room for the needle is known). Only the needle's
  // single-byte characters fold; both bytes of a double-byte character must match exactly, so an
  // ASCII-valued second byte is never taken for a letter.
  bool MatchesFolded(size_t pos) const {
    const size_t m = needle_.size();
    for (size_t i = 0; i < m;) {
      const auto n = static_cast<unsigned char>(needle_[i]);
      if (IsLeadByte(n) && i + 1 < m) {
        if (text_[pos + i] != needle_[i] || text_[pos + i + 1] != needle_[i + 1]) return false;
        i += 2;
      } else {
        if (FoldAscii(ByteAt(text_, pos + i)) != FoldAscii(n)) return false;
        ++i;
      }
    }
    return true;
  }

  std::string_view text_;
  std::string_view needle_;
  bool ci_;
  unsigned char firstFolded_;
  bool scanFolded_;  // the first byte is a letter that may appear in either case
  size_t boundary_ = 0;
};

}  // namespace

std::string BytesToText(std::string_view bytes) {
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  const size_t length = zero ? static_cast<const char*>(zero) - bytes.data() : bytes.size();
  return std::string(bytes.substr(0, length));
}

int Find(std::string_view text, std::string_view search, int start, bool ci) {
  const size_t from = start <= 0 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= text.size()) return -1;
  if (search.empty()) return 1;
  Matcher matcher(text, search, ci);
  matcher.RestartAt(from);
  const size_t pos = matcher.Next(from);
  return pos == kNone ? -1 : static_cast<int>(pos) + 1;
}

int FindLast(std::string_view text, std::string_view search, int start, bool ci) {
  if (start <= 1) return -1;
  const std::string_view part = text.substr(0, static_cast<size_t>(start) - 1);
  if (part.empty()) return -1;
  if (search.empty()) return 1;
  Matcher matcher(part, search, ci);
  size_t last = kNone;
  for (size_t pos = matcher.Next(0); pos != kNone; pos = matcher.Next(pos + 1)) last = pos;
  return last == kNone ? -1 : static_cast<int>(last) + 1;
}

std::string Left(std::string_view text, int count) {
  if (count <= 0) return {};
  return std::string(text.substr(0, static_cast<size_t>(count)));
}

std::string Right(std::string_view text, int count) {
  if (count <= 0) return {};
  const size_t n = static_cast<size_t>(count);
  return std::string(n >= text.size() ? text : text.substr(text.size() - n));
}

std::string Middle(std::string_view text, int start, int count) {
  if (start < 1 || static_cast<size_t>(start) > text.size() || count <= 0) return {};
  return std::string(text.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(count)));
}

std::vector<std::string_view> SplitViews(std::string_view text, std::string_view delimiter,
                                         int maxCount) {
  std::vector<std::string_view> items;
  SplitViewsInto(text, delimiter, items, maxCount);
  return items;
}

void SplitViewsInto(std::string_view text, std::string_view delimiter,
                    std::vector<std::string_view>& items, int maxCount) {
  items.clear();
  if (text.empty()) return;
  if (delimiter.empty()) {
    items.push_back(text);
    return;
  }
  const auto roomLeft = [&] { return maxCount <= 0 || items.size() < static_cast<size_t>(maxCount); };
  if (delimiter.size() == 1 && ByteAt(delimiter, 0) < 0x80) {
    // One pass, for the common single-byte delimiter: a byte from 0x80 up starts a double-byte
    // character, whose second byte is never taken for the delimiter.
    const char mark = delimiter[0];
    const uint64_t marks = 0x0101010101010101ull * static_cast<unsigned char>(mark);
    size_t cut = 0;
    for (size_t i = 0; i < text.size() && roomLeft();) {
      // Eight single-byte characters none of which is the delimiter are passed at once.
      if (text.size() - i >= 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const uint64_t other = word ^ marks;  // a zero byte where the delimiter is
        const uint64_t zero = (other - 0x0101010101010101ull) & ~other;
        if (((word | zero) & 0x8080808080808080ull) == 0) {
          i += 8;
          continue;
        }
      }
      if (ByteAt(text, i) >= 0x80) {
        i += 2;
        continue;
      }
      if (text[i] == mark) {
        items.push_back(text.substr(cut, i - cut));
        cut = i + 1;
      }
      ++i;
    }
    if (cut < text.size() && roomLeft()) items.push_back(text.substr(cut));
    return;
  }
  Matcher matcher(text, delimiter, false);
  size_t cut = 0;
  while (roomLeft()) {
    const size_t pos = matcher.Next(cut);
    if (pos == kNone) break;
    items.push_back(text.substr(cut, pos - cut));
    cut = pos + delimiter.size();
    matcher.RestartAt(cut);
  }
  if (cut < text.size() && roomLeft()) items.push_back(text.substr(cut));
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter, int maxCount) {
  const std::vector<std::string_view> views = SplitViews(text, delimiter, maxCount);
  return std::vector<std::string>(views.begin(), views.end());
}

std::string Trim(std::string_view text) {
  size_t first = kNone;
  size_t end = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t space = SpaceLength(text, i);
    const size_t length = space ? space : CharLength(text, i);
    if (!space) {
      if (first == kNone) first = i;
      end = i + length;
    }
    i += length;
  }
  return first == kNone ? std::string() : std::string(text.substr(first, end - first));
}

std::string RemoveSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t space = SpaceLength(text, i);
    const size_t length = space ? space : CharLength(text, i);
    if (!space) out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string Replace(std::string_view text, std::string_view search, std::string_view replacement,
                    int start, int count, bool caseSensitive) {
  const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
  if (text.empty() || search.empty() || from >= text.size()) return std::string(text);
  Matcher matcher(text, search, !caseSensitive);
  matcher.RestartAt(from);
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  size_t next = from;
  for (int done = 0; count < 0 || done < count; ++done) {
    const size_t pos = matcher.Next(next);
    if (pos == kNone) break;
    out.append(text.substr(copied, pos - copied));
    out.append(replacement);
    copied = next = pos + search.size();
    matcher.RestartAt(next);
  }
  out.append(text.substr(copied));
  return out;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    const size_t length = CharLength(out, i);
    if (length == 1) out[i] = static_cast<char>(FoldAscii(ByteAt(out, i)));
    i += length;
  }
  return out;
}

}  // namespace tenlevel
