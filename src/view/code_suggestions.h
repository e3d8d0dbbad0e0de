#pragma once
// The codes offered while a stock code is typed: the built-in list, the codes queried in this
// run and every code the name store knows, with their names. Texts are GBK.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "market/stock_code.h"
#include "view/stock_names.h"

namespace tenlevel {

struct CodeSuggestion {
  std::string code;
  std::string name;  // "" while no reply has named the stock
  bool operator==(const CodeSuggestion&) const = default;
};

// The code (field 0) and the stock name (field 1) of a ten-level reply. nullopt when the text does
// not have the ten-level shape ("quote fields|bids[trade]asks"), field 0 is not a stock code or the
// name is empty. Pure; thread-safe.
std::optional<CodeSuggestion> CodeAndNameOfTenLevelReply(std::string_view reply);

// Not thread-safe: one owner (the window thread) uses it.
class CodeBook {
 public:
  // Starts with the codes of `builtInCodes` (separated by CRLF or LF; other lines are skipped) and
  // the names of `names` (such as the ones the last run saved).
  explicit CodeBook(std::string_view builtInCodes, StockNames names = {});

  // Notes a queried code; it comes first among the matches from now on. Non-codes are ignored.
  void NoteQueried(std::string_view code);
  // Notes the stock name a reply to a query gave (StockNames::Note: the newest name wins); the
  // code joins the queried codes. Non-codes and names the store does not take are ignored.
  // Returns true when the names changed.
  bool NoteName(std::string_view code, std::string_view name);
  // Notes the name of a code that was not queried (asked for at start): it is offered after the
  // queried and the built-in codes. As NoteName otherwise.
  bool LearnName(std::string_view code, std::string_view name);
  // The names known, to be saved.
  const StockNames& Names() const { return names_; }

  // At most `limit` entries, each code once: first those whose code starts with `typed`, then
  // those whose name contains it (ASCII letters folded), then those whose name contains it read by
  // pinyin initials (MatchesPinyinInitials: "cckj" finds 澄川科技); within each group, queried
  // codes (latest first), then the built-in ones in list order, then the other named codes (the
  // latest named first). `typed` is trimmed of spaces; empty gives no entries.
  std::vector<CodeSuggestion> Match(std::string_view typed, size_t limit) const;

 private:
  std::vector<std::string> Ordered() const;

  std::vector<std::string> builtIn_;
  std::vector<std::string> queried_;            // latest first, no repeats
  std::unordered_set<std::string> queriedSet_;  // the codes of queried_, for lookups
  StockNames names_;
};

}  // namespace tenlevel
