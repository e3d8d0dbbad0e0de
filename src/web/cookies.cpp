// Cookie text: the cookies a reply sets, and merging them into a caller's cookie text.

#include <algorithm>
#include <string>
#include <vector>

#include "text/text.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

// The name of a cookie item: the text before its first "=", trimmed; names compare byte for byte.
std::string CookieName(std::string_view item) {
  int equals = Find(item, "=");
  return Trim(equals == -1 ? item : item.substr(0, equals - 1));
}

std::string JoinItems(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += "; ";
    text += items[i];
  }
  return text;
}

}  // namespace

std::string NormaliseSetCookie(std::string_view headerBlock) {
  return Replace(headerBlock, "Set-Cookie", "Set-Cookie", 1, -1, false);
}

std::string CollectSetCookies(std::string_view responseHeaders) {
  if (Find(responseHeaders, "Set-Cookie", 1, true) == -1) return {};  // most replies set none
  std::string block = NormaliseSetCookie(responseHeaders);
  std::vector<std::string> items;
  for (std::string_view line : SplitViews(block, "\r\n")) {
    if (Find(line, "Set-Cookie") == -1) continue;
    if (Find(line, ";") != -1) {
      items.push_back(Trim(TextBetween(line, "Set-Cookie:", ";")));
    } else {
      items.push_back(Trim(Replace(line, "Set-Cookie:", "", 1, -1, false)));
    }
  }
  return JoinItems(items);
}

std::string MergeCookies(std::string& cookies, std::string& receivedCookies) {
  cookies = RemoveSpaces(cookies);
  receivedCookies = RemoveSpaces(receivedCookies);

  // Received cookies first, in the order received, then the old ones whose name was not received.
  std::vector<std::string> merged = Split(receivedCookies, ";");
  std::vector<std::string> receivedNames;
  for (const std::string& item : merged) receivedNames.push_back(CookieName(item));
  for (std::string& item : Split(cookies, ";")) {
    if (std::find(receivedNames.begin(), receivedNames.end(), CookieName(item)) ==
        receivedNames.end()) {
      merged.push_back(std::move(item));
    }
  }

  std::vector<std::string> live;
  for (std::string& item : merged) {
    if (Right(item, 8) != "=deleted") live.push_back(std::move(item));
  }

  // Repeats are dropped on the joined text split again at "; ", which also drops an empty last
  // item, exactly as the cookie text is read everywhere else.
  std::vector<std::string> kept;
  for (std::string& item : Split(JoinItems(live), "; ")) {
    if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(std::move(item));
  }
  cookies = JoinItems(kept);
  return cookies;
}

}  // namespace tenlevel
