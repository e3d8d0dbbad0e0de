// The program's own cutting helpers, built on Find and FindLast.

#include "text/text.h"

namespace tenlevel {
namespace {

// Callers write "#引号" where a marker holds a double quote.
std::string UnescapeQuotes(std::string_view marker) { return Replace(marker, "#引号", "\""); }

}  // namespace

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        int start, bool ci) {
  const std::string leftMarker = UnescapeQuotes(left);
  const std::string rightMarker = UnescapeQuotes(right);
  int p = Find(text, leftMarker, start, ci);
  if (p == -1) return {};
  p += static_cast<int>(leftMarker.size());
  const int q = Find(text, rightMarker, p, ci);
  if (q == -1) return {};
  return Middle(text, p, q - p);
}

std::string TextBefore(std::string_view text, std::string_view marker, int start, bool ci) {
  const int p = Find(text, marker, start <= 0 ? 1 : start, ci);
  return p == -1 ? std::string() : Left(text, p - 1);
}

std::string TextAfterLast(std::string_view text, std::string_view marker, int start, bool ci) {
  const int p = FindLast(text, marker, start, ci);
  if (p == -1) return {};
  return Right(text, static_cast<int>(text.size() - marker.size()) - p + 1);
}

}  // namespace tenlevel
