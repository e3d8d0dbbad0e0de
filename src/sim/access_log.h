#pragma once
// Access-log lines of the simulated service. Pure and thread-safe.

#include <string>
#include <string_view>

namespace tenlevel {

// "METHOD kind code status 123us", e.g. "POST two 600123 200 41us". `kind` and `code` are what the
// request asked for ("-" when empty); bytes other than ASCII letters, digits and ",._-" are shown
// as "?" and a long code is cut, so a request cannot forge or break lines. `micros` < 0 (not
// measured) shows "-". The caller passes no secret: the key is never part of a line.
std::string FormatAccessLine(std::string_view method, std::string_view kind, std::string_view code,
                             int status, long long micros);

}  // namespace tenlevel
