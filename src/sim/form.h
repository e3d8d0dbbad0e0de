#pragma once
// Reading x-www-form-urlencoded request bodies, and comparing secrets. Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace tenlevel {

// Decodes a form value: "%XX" (two hex digits) becomes that byte and "+" a space; a "%" without
// two hex digits after it stays as it is.
std::string UrlDecode(std::string_view text);

// The decoded value of the first field called `name` in `body` (fields separated by "&", a field
// without "=" has an empty value; empty fields, such as the one before a leading "&", are
// skipped). Names are compared as sent, undecoded. nullopt when there is no such field.
std::optional<std::string> FormValue(std::string_view body, std::string_view name);

// True when `a` equals `b`. The time taken depends on the lengths only, never on where the texts
// differ, so an access key cannot be guessed byte by byte.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace tenlevel
