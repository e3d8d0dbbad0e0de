#pragma once
// Comma-separated values as spreadsheets read them: fields quoted where needed, CRLF line ends.
// The functions work on bytes and keep the text's encoding; the window passes UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace tenlevel {

// One field: quoted (inner quotes doubled) when it holds a comma, a quote, CR or LF, or starts or
// ends with a space. A field that a spreadsheet would run as a formula (first character "=", "+",
// "-", "@", tab or CR) and that is not a plain number gets a leading "'" so it opens as text;
// plain numbers such as "-1.25" or "+3%" stay as they are. Pure; thread-safe.
std::string CsvField(std::string_view text);

// The rows as CSV: fields joined by ",", every row ended by CRLF. Pure; thread-safe.
std::string CsvText(const std::vector<std::vector<std::string>>& rows);

}  // namespace tenlevel
