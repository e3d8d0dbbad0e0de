#pragma once
// The stock names the window knows, by code: those the quote endpoint gave at start, those later
// replies gave, and those the last run saved. Bounded; the newest name of a code wins. Texts are
// GBK.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tenlevel {

// Stocks' codes with their names (GBK), as a reply or a fetch gives them.
using StockNameList = std::vector<std::pair<std::string, std::string>>;

// The most codes the store holds.
inline constexpr size_t kMaxStockNames = 3000;
// The longest name kept, in bytes (real names take a quarter of it).
inline constexpr size_t kMaxStockNameBytes = 40;
// The longest saved form read (a full store takes far less).
inline constexpr size_t kMaxSavedNamesBytes = kMaxStockNames * 64;

// Not thread-safe: one owner uses it.
class StockNames {
 public:
  // Notes `name` (trimmed of spaces) as the name of `code`. A code named before takes the new name
  // and counts as the newest. When the store is full, the code whose name came longest ago makes
  // room. Ignored: a code that is no stock code (IsStockCode), an empty name, one longer than
  // kMaxStockNameBytes, or one holding a control byte, a tab or a comma (no field of a reply
  // holds them). Returns true when the store changed (a new code or another name).
  bool Note(std::string_view code, std::string_view name);

  // The name of `code`; "" when it is unknown.
  std::string NameOf(std::string_view code) const;
  // The codes named, newest first.
  std::vector<std::string> Codes() const;
  size_t Size() const { return names_.size(); }

  // The saved form: one "code<TAB>name" line per code, oldest first, each ended by LF.
  std::string SavedText() const;
  // The store the saved form `text` describes: its lines noted in order (so a later line of the
  // same code wins). Lenient: a line that is not "code<TAB>name" with a name Note takes is skipped;
  // a text longer than kMaxSavedNamesBytes is ignored as a whole (an empty store); past
  // kMaxStockNames codes the oldest make room as they do in Note. Never fails.
  static StockNames FromSavedText(std::string_view text);

 private:
  struct Entry {
    std::string name;
    uint64_t serial = 0;  // when the name came: larger is newer
  };
  std::map<std::string, Entry, std::less<>> names_;
  std::map<uint64_t, std::string> byAge_;  // serial -> code, oldest first
  uint64_t nextSerial_ = 0;
};

// The codes whose names the window asks for at start: the six-digit codes of `builtInCodes`
// (lines separated by CRLF or LF), then those of `watchlist` (its symbols with a market prefix are
// left out: suggestions offer codes), each once, at most kMaxStockNames. Pure.
std::vector<std::string> StartNameCodes(std::string_view builtInCodes,
                                        const std::vector<std::string>& watchlist);

}  // namespace tenlevel
