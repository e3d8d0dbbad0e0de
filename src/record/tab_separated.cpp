/*
 * Escapes and unescapes TabSeparated fields. AppendTsvField copies runs of plain bytes with one
 * append each and breaks a run only at a byte it escapes. ReadTsvRow walks the line once, building
 * each field and closing it at a tab or at the line's end.
 */
#include "record/tab_separated.h"

namespace tenlevel::record {

void AppendTsvField(std::string& out, std::string_view value) {
  size_t plain = 0;  // the start of the bytes not yet copied
  for (size_t i = 0; i < value.size(); ++i) {
    char escaped = 0;
    switch (value[i]) {
      case '\\':
        escaped = '\\';
        break;
      case '\t':
        escaped = 't';
        break;
      case '\n':
        escaped = 'n';
        break;
      case '\r':
        escaped = 'r';
        break;
      case '\0':
        escaped = '0';
        break;
      case '\b':
        escaped = 'b';
        break;
      case '\f':
        escaped = 'f';
        break;
      default:
        // A plain byte only extends the run that a later append copies, so `plain` does not move.
        continue;
    }
    out.append(value.substr(plain, i - plain));
    out.push_back('\\');
    out.push_back(escaped);
    plain = i + 1;
  }
  out.append(value.substr(plain));
}

std::optional<std::vector<TsvField>> ReadTsvRow(std::string_view line) {
  std::vector<TsvField> fields;
  std::string field;
  bool escapedOnly = false;  // the field so far is exactly "\N"
  // The loop runs one index past the end so that the last field is closed; an empty line therefore
  // gives one empty field.
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      if (escapedOnly) {
        fields.emplace_back(std::nullopt);
      } else {
        fields.emplace_back(std::move(field));
      }
      field.clear();
      escapedOnly = false;
      continue;
    }
    if (escapedOnly) return std::nullopt;  // "\N" is a whole field
    if (line[i] != '\\') {
      field.push_back(line[i]);
      continue;
    }
    if (++i == line.size()) return std::nullopt;
    // \N means NULL only at the start of a field. Here `i` is the escaped byte, so line[i - 2] is
    // the byte before the backslash: in "a\t\N" the backslash is at 2, i is 3, and line[1] is a
    // tab.
    const bool startsField = field.empty() && (i == 1 || line[i - 2] == '\t');
    switch (line[i]) {
      case '\\':
        field.push_back('\\');
        break;
      case 't':
        field.push_back('\t');
        break;
      case 'n':
        field.push_back('\n');
        break;
      case 'r':
        field.push_back('\r');
        break;
      case '0':
        field.push_back('\0');
        break;
      case 'b':
        field.push_back('\b');
        break;
      case 'f':
        field.push_back('\f');
        break;
      // An escaped quote is accepted and read back as a plain quote, even though AppendTsvField
      // never writes one.
      case '\'':
        field.push_back('\'');
        break;
      case 'N':
        if (!startsField) return std::nullopt;
        escapedOnly = true;
        continue;
      default:
        return std::nullopt;
    }
  }
  return fields;
}

}  // namespace tenlevel::record
