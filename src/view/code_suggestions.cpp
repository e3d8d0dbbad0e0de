/*
 * Keeps the codes a user can be offered while typing and ranks them against typed text. The
 * constructor reads the built-in list once; NoteQueried and NoteName move a code to the front of
 * queried_, with queriedSet_ kept holding the same codes for lookups. Ordered merges the queried,
 * built-in and name-store codes into one list without repeats, and Match scans that list three
 * times (code prefix, name substring, pinyin initials), stopping once `limit` entries are found.
 */
#include "view/code_suggestions.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "replies/ten_level_book.h"
#include "text/text.h"
#include "view/pinyin_initials.h"

namespace tenlevel {

std::optional<CodeSuggestion> CodeAndNameOfTenLevelReply(std::string_view reply) {
  const TenLevelBook book = ReadTenLevels(reply);
  // All three parts must be present; a reply lacking any of them is not read as a ten-level reply.
  if (!book.hasBids || !book.hasTrade || !book.hasAsks) return std::nullopt;
  const std::vector<std::string_view>& quote = book.quote;
  if (quote.size() < 2 || !IsStockCode(quote[0]) || quote[1].empty()) return std::nullopt;
  return CodeSuggestion{std::string(quote[0]), std::string(quote[1])};
}

CodeBook::CodeBook(std::string_view builtInCodes, StockNames names) : names_(std::move(names)) {
  for (std::string_view line : SplitViews(builtInCodes, "\n")) {
    // Dropping a trailing CR lets CRLF text give the same lines as LF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The linear search keeps the list free of repeats in first-seen order.
    if (IsStockCode(line) && std::find(builtIn_.begin(), builtIn_.end(), line) == builtIn_.end()) {
      builtIn_.emplace_back(line);
    }
  }
}

void CodeBook::NoteQueried(std::string_view code) {
  if (!IsStockCode(code)) return;
  std::string key(code);
  // A failed insert means the code was already queried; since both containers hold the same codes,
  // the find lands on its old entry, which is erased so the code moves to the front instead of
  // appearing twice.
  if (!queriedSet_.insert(key).second) {
    queried_.erase(std::find(queried_.begin(), queried_.end(), code));
  }
  queried_.insert(queried_.begin(), std::move(key));
}

bool CodeBook::NoteName(std::string_view code, std::string_view name) {
  const bool changed = names_.Note(code, name);
  const std::string trimmed = Trim(name);
  // The code counts as queried only when the store now holds this trimmed name, so a blank or
  // refused name leaves the queried order alone.
  const bool taken = !trimmed.empty() && names_.NameOf(code) == trimmed;
  if (taken && !queriedSet_.contains(std::string(code))) {
    NoteQueried(code);
  }
  return changed;
}

bool CodeBook::LearnName(std::string_view code, std::string_view name) {
  return names_.Note(code, name);
}

std::vector<std::string> CodeBook::Ordered() const {
  std::vector<std::string> codes = queried_;
  // A code that is both queried and built-in appears only once, at its queried position.
  std::unordered_set<std::string> listed(queried_.begin(), queried_.end());
  for (const std::string& code : builtIn_) {
    if (listed.insert(code).second) codes.push_back(code);
  }
  for (std::string& code : names_.Codes()) {
    if (listed.insert(code).second) codes.push_back(std::move(code));
  }
  return codes;
}

std::vector<CodeSuggestion> CodeBook::Match(std::string_view typed, size_t limit) const {
  std::string key = Trim(typed);
  std::vector<CodeSuggestion> found;
  if (key.empty()) return found;
  std::vector<std::string> codes = Ordered();
  auto nameOf = [this](const std::string& code) { return names_.NameOf(code); };
  // taken stops a code found by an earlier pass from being listed again by a later one.
  std::vector<bool> taken(codes.size(), false);
  for (size_t i = 0; i < codes.size() && found.size() < limit; ++i) {
    if (codes[i].starts_with(key)) {
      found.push_back({codes[i], nameOf(codes[i])});
      taken[i] = true;
    }
  }
  // A code without a name can only match by its code prefix.
  for (size_t i = 0; i < codes.size() && found.size() < limit; ++i) {
    std::string name = nameOf(codes[i]);
    if (!taken[i] && !name.empty() && Find(name, key, 1, true) > 0) {
      found.push_back({codes[i], std::move(name)});
      taken[i] = true;
    }
  }
  for (size_t i = 0; i < codes.size() && found.size() < limit; ++i) {
    std::string name = nameOf(codes[i]);
    if (!taken[i] && MatchesPinyinInitials(name, key)) found.push_back({codes[i], std::move(name)});
  }
  return found;
}

}  // namespace tenlevel
