#pragma once
// Conversion between GBK text and UTF-8, over iconv. Thread-safe.

#include <string>
#include <string_view>

namespace tenlevel {

// GBK bytes to UTF-8. A byte sequence that is not valid GBK becomes U+FFFD; the conversion goes on
// after it. Never fails.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK. Malformed UTF-8 and characters that GBK lacks become "?". Never fails.
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace tenlevel
