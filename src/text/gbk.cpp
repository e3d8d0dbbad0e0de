// GBK <-> UTF-8 over glibc iconv ("GBK"; glibc's CP936 is an alias of the same table).

#include "text/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace tenlevel {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kReplacementGbk = "?";

// An iconv descriptor keeps conversion state and may not be shared between threads, so each thread
// opens its own pair on first use and closes them when it ends.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Usable()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Handle() const { return cd_; }

 private:
  iconv_t cd_;
};

bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (const char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// Bytes an invalid GBK sequence at `p` stands for: a lead byte with a well-formed second byte is one
// (unmapped) character, so both go, keeping the following characters in step; otherwise one byte.
size_t BadGbkLength(const unsigned char* p, size_t left) {
  if (left >= 2 && p[0] >= 0x81 && p[0] <= 0xFE && p[1] >= 0x40 && p[1] <= 0xFE && p[1] != 0x7F) {
    return 2;
  }
  return 1;
}

// Length of the UTF-8 sequence at `p`: a whole well-formed character (which GBK then lacks), or the
// longest prefix of one that a malformed sequence starts with; at least 1.
size_t BadUtf8Length(const unsigned char* p, size_t left) {
  const unsigned char b = p[0];
  size_t following = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    following = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    following = 2;
    if (b == 0xE0) low = 0xA0;   // no overlong forms
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    following = 3;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;
  }
  size_t length = 1;
  for (; length <= following && length < left; ++length) {
    if (p[length] < low || p[length] > high) break;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

// Converts `in` with `converter`. Wherever iconv refuses the input (invalid or incomplete), the
// sequence of badLength bytes is replaced by `replacement` and the conversion goes on after it.
std::string Convert(const Converter& converter, std::string_view in, size_t outGuess,
                    std::string_view replacement,
                    size_t (*badLength)(const unsigned char*, size_t)) {
  const iconv_t cd = converter.Handle();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // forget what an earlier call left behind
  std::string out(outGuess, '\0');
  size_t used = 0;
  char* inPtr = const_cast<char*>(in.data());  // iconv's signature; the input is only read
  size_t inLeft = in.size();
  while (inLeft > 0) {
    char* outPtr = out.data() + used;
    size_t outLeft = out.size() - used;
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    used = static_cast<size_t>(outPtr - out.data());
    if (result != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    const size_t skip = badLength(reinterpret_cast<const unsigned char*>(inPtr), inLeft);
    inPtr += skip;
    inLeft -= skip;
    if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + 16);
    std::memcpy(out.data() + used, replacement.data(), replacement.size());
    used += replacement.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return out;
}

// Without a converter (no iconv tables installed) ASCII still passes and every other character
// becomes the replacement.
std::string AsciiOnly(std::string_view in, std::string_view replacement,
                      size_t (*badLength)(const unsigned char*, size_t)) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  for (size_t i = 0; i < in.size();) {
    if (p[i] < 0x80) {
      out.push_back(static_cast<char>(p[i++]));
    } else {
      out.append(replacement);
      i += badLength(p + i, in.size() - i);
    }
  }
  return out;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  thread_local const Converter converter("UTF-8", "GBK");
  if (!converter.Usable()) return AsciiOnly(gbk, kReplacementUtf8, BadGbkLength);
  return Convert(converter, gbk, gbk.size() + gbk.size() / 2 + 16, kReplacementUtf8, BadGbkLength);
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  thread_local const Converter converter("GBK", "UTF-8");
  if (!converter.Usable()) return AsciiOnly(utf8, kReplacementGbk, BadUtf8Length);
  return Convert(converter, utf8, utf8.size() + 16, kReplacementGbk, BadUtf8Length);
}

}  // namespace tenlevel
