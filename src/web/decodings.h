#pragma once
// Reply text decodings: a reply that came as UTF-8, with "\u" escapes or URL-encoded, turned into
// the program's GBK text. All functions are pure, never fail (a text that cannot be converted comes
// out empty or with "?" in place of what could not be converted) and are thread-safe.

#include <cstddef>
#include <string>
#include <string_view>

namespace tenlevel {

// UTF-8 bytes to GBK text, up to the first zero byte. Malformed UTF-8 and characters GBK lacks
// become "?". Bytes that are already GBK text are not recognised as such: they become "?" too.
std::string Utf8ToCp936(std::string_view bytes);

// Decodes "\uXXXX" escapes (lower-case "u" only) of GBK text. After each "\u", as many hexadecimal
// digits as lead the next four characters give the character's UTF-16 code ("\u12zz" is U+0012
// followed by "zz"); the rest of those four characters is dropped. An escape without a leading
// digit, or of code 0, ends the result just before it. Escaped characters GBK lacks become "?", as
// do byte sequences of `text` that are not GBK.
std::string DecodeUnicodeEscapes(std::string_view text);

// Percent-decodes `text` ("+" is a space) and reads the bytes as UTF-8 (Utf8ToCp936); a decoded
// zero byte ends the result.
std::string UrlDecodeUtf8(std::string_view text);

// Writes the percent-decoded bytes of `source` (`sourceLength` bytes) to `destination`, followed by
// a zero byte, and returns the number of decoded bytes written (without the zero). "%" and two
// hexadecimal digits give that byte, "+" a space, anything else (a "%" that starts no full escape
// included) stays as it is. At most destinationLength - 1 decoded bytes are written, so the zero
// byte always fits; sourceLength + 1 bytes hold the whole result. Null pointers or a zero length
// write nothing and return 0. The caller owns both buffers.
size_t PercentDecode(const char* source, size_t sourceLength, char* destination,
                     size_t destinationLength);

}  // namespace tenlevel
