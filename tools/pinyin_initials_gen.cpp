// Build-time generator of the pinyin initials table: for every GBK double-byte code, the set of
// initial letters of the character's Mandarin readings.
//
//   pinyin_initials_gen UNIHAN_READINGS UNICODE_DATA OUTPUT.cpp
//
// UNIHAN_READINGS is Unihan_Readings.txt, plain or .bz2, and UNICODE_DATA is UnicodeData.txt, both
// from Debian's unicode-data package. The readings are kMandarin (the customary reading), kXHC1983
// (the standard modern dictionary's readings) and kHanyuPinlu (readings with their frequency); a
// polyphonic character gets the initials of all of them, so that 银行 is found by "yh" as well as
// by "yx". A reading's initial is its first letter with the tone mark removed through the
// canonical decompositions of UnicodeData.txt ("ǎi" gives a). Exits 1 with a message on stderr when
// an input cannot be read or yields implausibly few characters.

#include <bzlib.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// GBK double-byte codes: lead bytes 0x81-0xFE, trail bytes 0x40-0xFE (0x7F is not a trail byte
// but keeps its slot, so that the index is plain arithmetic).
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLeads = 0xFE - 0x81 + 1;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrails = 0xFE - 0x40 + 1;
// A table with fewer characters than GB2312's level 1 means the input's format has changed.
constexpr int kFewestCharacters = 3755;

bool ReadAll(const std::string& path, std::string& text) {
  if (path.ends_with(".bz2")) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    int status = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&status, file, 0, 0, nullptr, 0);
    char buffer[1 << 16];
    while (status == BZ_OK) {
      const int got = BZ2_bzRead(&status, bz, buffer, sizeof buffer);
      if (status == BZ_OK || status == BZ_STREAM_END) text.append(buffer, static_cast<size_t>(got));
    }
    int closing = BZ_OK;
    BZ2_bzReadClose(&closing, bz);
    std::fclose(file);
    return status == BZ_STREAM_END;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  text = bytes.str();
  return true;
}

std::vector<std::string_view> Fields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

uint32_t Hex(std::string_view text) {
  return static_cast<uint32_t>(std::stoul(std::string(text), nullptr, 16));
}

// Code point -> the first code point of its canonical decomposition.
std::map<uint32_t, uint32_t> Decompositions(const std::string& unicodeData) {
  std::map<uint32_t, uint32_t> base;
  std::istringstream lines(unicodeData);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string_view> fields = Fields(line, ';');
    if (fields.size() < 6 || fields[5].empty() || fields[5].front() == '<') continue;
    base[Hex(fields[0])] = Hex(Fields(fields[5], ' ')[0]);
  }
  return base;
}

// The first code point of UTF-8 `text`; 0 when there is none.
uint32_t FirstCodePoint(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (length > text.size()) return 0;
  uint32_t point = length == 1 ? c : c & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) point = (point << 6) | (text[i] & 0x3F);
  return point;
}

// The bit of a reading's initial letter; 0 when it begins with no letter.
uint32_t InitialBit(std::string_view reading, const std::map<uint32_t, uint32_t>& base) {
  uint32_t point = FirstCodePoint(reading);
  for (auto it = base.find(point); it != base.end(); it = base.find(point)) point = it->second;
  if (point >= 'A' && point <= 'Z') point += 'a' - 'A';
  return point >= 'a' && point <= 'z' ? 1u << (point - 'a') : 0;
}

// The readings of one Unihan value: "chéng", "xíng(2943) háng(218)", "0442.080:háng 1290.030:xíng".
std::vector<std::string_view> Readings(std::string_view value) {
  std::vector<std::string_view> readings;
  for (std::string_view item : Fields(value, ' ')) {
    if (const size_t colon = item.find(':'); colon != std::string_view::npos) {
      item.remove_prefix(colon + 1);
    }
    if (const size_t paren = item.find('('); paren != std::string_view::npos) {
      item = item.substr(0, paren);
    }
    if (!item.empty()) readings.push_back(item);
  }
  return readings;
}

std::map<uint32_t, uint32_t> InitialsByCodePoint(const std::string& unihan,
                                                 const std::map<uint32_t, uint32_t>& base) {
  std::map<uint32_t, uint32_t> masks;
  std::istringstream lines(unihan);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("U+")) continue;
    const std::vector<std::string_view> fields = Fields(line, '\t');
    if (fields.size() < 3) continue;
    if (fields[1] != "kMandarin" && fields[1] != "kXHC1983" && fields[1] != "kHanyuPinlu") continue;
    for (std::string_view reading : Readings(fields[2])) {
      masks[Hex(fields[0].substr(2))] |= InitialBit(reading, base);
    }
  }
  return masks;
}

// The code point of a GBK double-byte code under glibc's GBK table; 0 when it maps to none.
uint32_t GbkCodePoint(iconv_t gbkToUtf32, unsigned lead, unsigned trail) {
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out[8] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = sizeof in;
  size_t outLeft = sizeof out;
  iconv(gbkToUtf32, nullptr, nullptr, nullptr, nullptr);
  if (iconv(gbkToUtf32, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return 0;
  if (sizeof out - outLeft != 4) return 0;
  return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s UNIHAN_READINGS UNICODE_DATA OUTPUT.cpp\n", argv[0]);
    return 1;
  }
  std::string unihan, unicodeData;
  if (!ReadAll(argv[1], unihan) || !ReadAll(argv[2], unicodeData)) {
    std::fprintf(stderr, "pinyin_initials_gen: cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  const std::map<uint32_t, uint32_t> masks =
      InitialsByCodePoint(unihan, Decompositions(unicodeData));
  iconv_t gbkToUtf32 = iconv_open("UTF-32LE", "GBK");
  if (gbkToUtf32 == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "pinyin_initials_gen: iconv has no GBK\n");
    return 1;
  }
  std::string table;
  int characters = 0;
  for (unsigned lead = kFirstLead; lead < kFirstLead + kLeads; ++lead) {
    for (unsigned trail = kFirstTrail; trail < kFirstTrail + kTrails; ++trail) {
      uint32_t mask = 0;
      if (const uint32_t point = GbkCodePoint(gbkToUtf32, lead, trail); point != 0) {
        const auto it = masks.find(point);
        if (it != masks.end()) mask = it->second;
      }
      characters += mask != 0;
      char entry[16];
      std::snprintf(entry, sizeof entry, mask == 0 ? "0," : "0x%X,", mask);
      table += entry;
      if ((trail - kFirstTrail) % 16 == 15) table += '\n';
    }
    table += '\n';
  }
  iconv_close(gbkToUtf32);
  if (characters < kFewestCharacters) {
    std::fprintf(stderr, "pinyin_initials_gen: only %d characters with readings\n", characters);
    return 1;
  }

  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << "// Generated at build time by tools/pinyin_initials_gen.cpp from Unihan_Readings.txt.\n"
      << "// " << characters << " GBK characters with readings. Do not edit.\n\n"
      << "#include <cstdint>\n\nnamespace tenlevel {\n\n"
      << "extern const std::uint32_t kGbkInitialMasks[" << kLeads * kTrails << "] = {\n"
      << table << "};\n\n}  // namespace tenlevel\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "pinyin_initials_gen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
