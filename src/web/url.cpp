// The four derivations of a request URL. They are written with the text rules on purpose: the
// host, port and path must come out exactly as those rules cut them, odd URLs included.

#include "app/text.h"
#include "web/web_request.h"

namespace tenlevel {

ParsedUrl ParseRequestUrl(std::string_view url) {
  ParsedUrl parsed;
  std::string lower = ToLower(url);
  parsed.secure = Left(lower, 5) == "https";

  std::string normalised = lower;
  if (normalised.empty() || normalised.back() != '/') normalised += '/';
  std::string prefix = "https://";
  if (Left(normalised, 8) != prefix) {
    prefix = "http://";
    if (Find(normalised, prefix) == -1) normalised = prefix + normalised;
  }
  parsed.hostWithPort = TextBetween(normalised, prefix, "/");

  int colon = Find(parsed.hostWithPort, ":");
  parsed.host = colon == -1 ? parsed.hostWithPort : Left(parsed.hostWithPort, colon - 1);

  int lastColon = FindLast(parsed.hostWithPort, ":");
  if (lastColon != -1) {
    parsed.port = TextToInt(
        Middle(parsed.hostWithPort, lastColon + 1, static_cast<int>(parsed.hostWithPort.size())));
  } else {
    parsed.port = parsed.secure ? 443 : 80;
  }

  // The path keeps the caller's letter case, so it is cut from the URL as given.
  int hostStart = Find(url, prefix, 1, true);
  hostStart = hostStart == -1 ? 1 : hostStart + static_cast<int>(prefix.size());
  int hostAt = Find(url, parsed.host, hostStart, true);
  int slash = hostAt == -1 ? -1 : Find(url, "/", hostAt + static_cast<int>(parsed.host.size()));
  parsed.path = slash == -1 ? "/" : Middle(url, slash, static_cast<int>(url.size()));
  return parsed;
}

}  // namespace tenlevel
