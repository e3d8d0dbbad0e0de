/*
 * Keeps a bounded map from stock code to GBK name, plus a second map from a rising serial to code
 * that orders the entries by age. Note checks the input, drops any earlier entry of the code,
 * evicts the oldest entries while the store is full, and then inserts into both maps, which always
 * hold the same codes. SavedText writes the entries oldest first, so FromSavedText, which replays
 * each line through Note, rebuilds the same age order. StartNameCodes separately builds the
 * deduplicated, capped list of codes to ask for at start.
 */
#include "view/stock_names.h"

#include <unordered_set>

#include "market/stock_code.h"
#include "text/text.h"

namespace tenlevel {
namespace {

// A name as a reply field gives it: not empty, not too long, no control byte, tab or comma, and
// not ending inside a double-byte character (a cut-off reply).
bool IsName(std::string_view name) {
  if (name.empty() || name.size() > kMaxStockNameBytes) return false;
  for (size_t at = 0; at < name.size(); at += CharLength(name, at)) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x20 || byte == 0x7F || byte == ',') return false;
    // A lead byte in last place means the reply was cut off in the middle of a double-byte
    // character.
    if (IsLeadByte(byte) && at + 1 == name.size()) return false;
  }
  return true;
}

// The lines of a text separated by LF or CRLF.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines = SplitViews(text, "\n");
  for (std::string_view& line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  return lines;
}

}  // namespace

bool StockNames::Note(std::string_view code, std::string_view name) {
  const std::string trimmed = Trim(name);
  if (!IsStockCode(code) || !IsName(trimmed)) return false;
  auto it = names_.find(code);
  if (it != names_.end()) {
    // An identical name changes nothing and keeps its old serial, so it is not counted as newer.
    if (it->second.name == trimmed) return false;
    // The old entry is removed from both maps, so the reinsertion below gives the code the newest
    // serial.
    byAge_.erase(it->second.serial);
    names_.erase(it);
  }
  // The smallest serial is the oldest entry, and evicting it from both maps keeps them in step.
  while (names_.size() >= kMaxStockNames) {
    names_.erase(byAge_.begin()->second);
    byAge_.erase(byAge_.begin());
  }
  const uint64_t serial = nextSerial_++;
  names_.emplace(std::string(code), Entry{trimmed, serial});
  byAge_.emplace(serial, std::string(code));
  return true;
}

std::string StockNames::NameOf(std::string_view code) const {
  auto it = names_.find(code);
  return it == names_.end() ? std::string() : it->second.name;
}

std::vector<std::string> StockNames::Codes() const {
  std::vector<std::string> codes;
  codes.reserve(byAge_.size());
  // Walking byAge_ in reverse lists the newest first.
  for (auto it = byAge_.rbegin(); it != byAge_.rend(); ++it) codes.push_back(it->second);
  return codes;
}

std::string StockNames::SavedText() const {
  std::string text;
  for (const auto& [serial, code] : byAge_) {
    text += code;
    text += '\t';
    // This find cannot miss, because every code in byAge_ is also in names_.
    text += names_.find(code)->second.name;
    text += '\n';
  }
  return text;
}

StockNames StockNames::FromSavedText(std::string_view text) {
  StockNames names;
  if (text.size() > kMaxSavedNamesBytes) return names;
  for (std::string_view line : Lines(text)) {
    const size_t tab = line.find('\t');
    // A line without a tab is skipped, which includes the empty piece after the final LF.
    if (tab == std::string_view::npos) continue;
    names.Note(line.substr(0, tab), line.substr(tab + 1));
  }
  return names;
}

std::vector<std::string> StartNameCodes(std::string_view builtInCodes,
                                        const std::vector<std::string>& watchlist) {
  std::vector<std::string> codes;
  std::unordered_set<std::string_view> seen;
  auto add = [&](std::string_view code) {
    // The cap is checked first, and only valid codes are recorded as seen, so the first copy of a
    // code wins.
    if (codes.size() < kMaxStockNames && IsStockCode(code) && seen.insert(code).second)
      codes.emplace_back(code);
  };
  for (std::string_view line : Lines(builtInCodes)) add(line);
  for (const std::string& code : watchlist) add(code);
  return codes;
}

}  // namespace tenlevel
