#include "view/code_suggestions.h"

#include <algorithm>

#include "replies/ten_level_book.h"
#include "text/text.h"
#include "view/pinyin_initials.h"

namespace tenlevel {

std::optional<CodeSuggestion> CodeAndNameOfTenLevelReply(std::string_view reply) {
  const TenLevelBook book = ReadTenLevels(reply);
  if (!book.hasBids || !book.hasTrade || !book.hasAsks) return std::nullopt;
  const std::vector<std::string_view>& quote = book.quote;
  if (quote.size() < 2 || !IsStockCode(quote[0]) || quote[1].empty()) return std::nullopt;
  return CodeSuggestion{std::string(quote[0]), std::string(quote[1])};
}

CodeBook::CodeBook(std::string_view builtInCodes) {
  for (std::string_view line : SplitViews(builtInCodes, "\n")) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsStockCode(line) && std::find(builtIn_.begin(), builtIn_.end(), line) == builtIn_.end()) {
      builtIn_.emplace_back(line);
    }
  }
}

void CodeBook::NoteQueried(std::string_view code) {
  if (!IsStockCode(code)) return;
  auto it = std::find(queried_.begin(), queried_.end(), code);
  if (it != queried_.end()) queried_.erase(it);
  queried_.insert(queried_.begin(), std::string(code));
}

void CodeBook::NoteName(std::string_view code, std::string_view name) {
  if (!IsStockCode(code) || name.empty()) return;
  names_.insert_or_assign(std::string(code), std::string(name));
  if (std::find(queried_.begin(), queried_.end(), code) == queried_.end()) NoteQueried(code);
}

std::vector<std::string> CodeBook::Ordered() const {
  std::vector<std::string> codes = queried_;
  for (const std::string& code : builtIn_) {
    if (std::find(queried_.begin(), queried_.end(), code) == queried_.end()) codes.push_back(code);
  }
  return codes;
}

std::vector<CodeSuggestion> CodeBook::Match(std::string_view typed, size_t limit) const {
  std::string key = Trim(typed);
  std::vector<CodeSuggestion> found;
  if (key.empty()) return found;
  std::vector<std::string> codes = Ordered();
  auto nameOf = [this](const std::string& code) {
    auto it = names_.find(code);
    return it == names_.end() ? std::string() : it->second;
  };
  std::vector<bool> taken(codes.size(), false);
  for (size_t i = 0; i < codes.size() && found.size() < limit; ++i) {
    if (codes[i].starts_with(key)) {
      found.push_back({codes[i], nameOf(codes[i])});
      taken[i] = true;
    }
  }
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
