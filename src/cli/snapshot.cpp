/*
 * Turns a MemoryWindow's controls into either a JSON object or terminal text. ControlsJson keys
 * each control by its UTF-8 name and, depending on the control's kind, stores rich-text runs with
 * their formats, list rows with row colours, a tab's selection, or plain text. RenderHuman prints
 * the same controls in order: rich text run by run with optional 24-bit ANSI colours, lists as
 * space-padded tables through RenderTable, other text line by line, and tabs not at all.
 * DisplayWidth sizes the columns, counting East Asian wide characters as two.
 */
#include "cli/snapshot.h"

#include <algorithm>
#include <cstdio>

#include "text/gbk.h"
#include "window/window_model.h"


namespace tenlevel {
namespace {

std::string GbkText(const std::string& gbk) { return GbkToUtf8(gbk); }

// Each effect is tested against the run's effects bitmask, so several can be true at once.
Json RunJson(const RichRun& run) {
  const CharFormat& f = run.format;
  return {{"text", GbkJson(run.text)},
          {"color", ColourText(f.colour)},
          {"size", f.size},
          {"font", GbkJson(f.font)},
          {"bold", (f.effects & kBold) != 0},
          {"italic", (f.effects & kItalic) != 0},
          {"underline", (f.effects & kUnderline) != 0},
          {"strike", (f.effects & kStrike) != 0},
          {"offset", f.offset}};
}

Json ControlJson(const MemoryWindow& window, Control c) {
  const ControlSpec& entry = SpecOf(c);
  switch (entry.kind) {
    case ControlKind::kRichTextBox: {
      Json runs = Json::array();
      for (const auto& run : window.Runs(c)) runs.push_back(RunJson(run));
      return {{"text", GbkJson(window.Text(c))}, {"runs", std::move(runs)}};
    }
    case ControlKind::kListView: {
      Json rows = Json::array();
      for (const auto& row : window.Rows(c)) {
        // emplace_back returns the new row's array, so the cells are appended to it directly.
        Json& cells = rows.emplace_back(Json::array());
        for (const auto& cell : row) cells.push_back(GbkJson(cell));
      }
      Json colours = Json::array();
      // Only rows that have an entry in the colour map appear, each with its row index.
      for (const auto& [row, rc] : window.RowColourMap(c)) {
        colours.push_back({{"row", row},
                           {"text", ColourText(rc.text)},
                           {"background", ColourText(rc.background)}});
      }
      return {{"rows", std::move(rows)}, {"rowColors", std::move(colours)}};
    }
    case ControlKind::kTabControl:
      return {{"selected", window.SelectedTab(c)}};
    default:
      return {{"text", GbkJson(window.Text(c))}};
  }
}

// Example: red 0x0000FF as foreground gives ESC[38;2;255;0;0m; the automatic colour emits nothing,
// so the terminal's default stays.
std::string Ansi(Colour colour, bool background) {
  if (colour == kAutoColour) return "";
  char code[32];
  std::snprintf(code, sizeof code, "\x1b[%d;2;%u;%u;%um", background ? 48 : 38, colour & 0xFF,
                (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return code;
}

const char* const kReset = "\x1b[0m";

// CRLF and lone CR become the terminal's line feed.
std::string TerminalLines(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Skipping the following LF keeps CRLF as one line feed: "a\r\nb" and "a\rb" both give
      // "a\nb".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void RenderRich(const MemoryWindow& window, const ControlSpec& entry, bool colour, std::ostream& out) {
  // The control's background applies to every run, so it is computed once.
  std::string background = colour ? Ansi(entry.background, true) : "";
  for (const auto& run : window.Runs(entry.id)) {
    std::string text = TerminalLines(GbkText(run.text));
    if (!colour) {
      out << text;
      continue;
    }
    // Colour comes from the run's format, and bold is added only when its effects hold kBold.
    std::string style = Ansi(run.format.colour, false) + ((run.format.effects & kBold) ? "\x1b[1m" : "");
    // Styles restart after each line feed so a background never bleeds past the line end.
    size_t start = 0;
    // start can equal the size after a trailing line feed; the empty piece then prints nothing and
    // the loop ends.
    while (start <= text.size()) {
      size_t nl = text.find('\n', start);
      std::string piece = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      // Empty pieces are skipped so that no bare escape codes are printed.
      if (!piece.empty()) out << background << style << piece << kReset;
      if (nl == std::string::npos) break;
      out << '\n';
      start = nl + 1;
    }
  }
  // A final line feed ends the control's output even when its text had none.
  out << '\n';
}

std::string Pad(const std::string& utf8, size_t width) {
  size_t used = DisplayWidth(utf8);
  // Example: "股票" has width 4, so padding to 6 adds two spaces; text wider than the width gets
  // none.
  return utf8 + std::string(width > used ? width - used : 0, ' ');
}

void RenderList(const MemoryWindow& window, const ControlSpec& entry, bool colour, std::ostream& out) {
  std::vector<std::string> titles;
  for (const auto& column : entry.columns) titles.push_back(GbkText(column.title));
  std::vector<std::vector<std::string>> cells;
  for (const auto& row : window.Rows(entry.id)) {
    auto& converted = cells.emplace_back();
    // Cells beyond the column count are dropped, so a row never outgrows the titles.
    for (size_t i = 0; i < row.size() && i < titles.size(); ++i) {
      converted.push_back(GbkText(row[i]));
    }
  }
  std::vector<std::optional<RowColours>> colours(cells.size());
  for (const auto& [row, rc] : window.RowColourMap(entry.id)) {
    // Colours for rows outside the list are ignored.
    if (row >= 0 && static_cast<size_t>(row) < colours.size()) {
      colours[static_cast<size_t>(row)] = rc;
    }
  }
  RenderTable(titles, cells, colours, colour, out);
}

}  // namespace

void RenderTable(const std::vector<std::string>& titles,
                 const std::vector<std::vector<std::string>>& cells,
                 const std::vector<std::optional<RowColours>>& colours, bool colour,
                 std::ostream& out) {
  std::vector<size_t> widths;
  // Each column's width is the widest of its title and its cells, measured in display columns.
  for (const auto& title : titles) widths.push_back(DisplayWidth(title));
  for (const auto& row : cells) {
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    }
  }
  auto line = [&](const std::vector<std::string>& values) {
    std::string text;
    for (size_t i = 0; i < values.size() && i < widths.size(); ++i) {
      // Columns are separated by two spaces; the last column is padded too.
      text += (i ? "  " : "") + Pad(values[i], widths[i]);
    }
    return text;
  };
  out << (colour ? "\x1b[1m" : "") << line(titles) << (colour ? kReset : "") << '\n';
  for (size_t r = 0; r < cells.size(); ++r) {
    // Rows without colours, or all rows when colour is off, print plain.
    if (colour && r < colours.size() && colours[r]) {
      out << Ansi(colours[r]->text, false) << Ansi(colours[r]->background, true) << line(cells[r])
          << kReset << '\n';
    } else {
      out << line(cells[r]) << '\n';
    }
  }
}

size_t DisplayWidth(const std::string& utf8) {
  size_t width = 0;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    // The lead byte sets the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four.
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text keeps its lead byte as the code point and counts
    // as one column.
    if (len > 1 && i + len <= utf8.size()) {
      // Example: 股 is E8 82 A1; the mask 0x0F keeps 0x8, and two 6-bit steps give U+80A1, inside
      // the wide range 0x2E80–0xA4CF.
      cp = c & (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    // Hangul jamo, CJK, Hangul syllables, compatibility ideographs, compatibility forms and
    // fullwidth forms take two columns.
    bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                (cp >= 0xFFE0 && cp <= 0xFFE6);
    width += wide ? 2 : 1;
    i += std::min(len, utf8.size() - i);
  }
  return width;
}

Json ControlsJson(const MemoryWindow& window, const std::vector<Control>& controls) {
  Json json = Json::object();
  // A control listed twice overwrites its earlier value but keeps its first position in the
  // ordered object.
  for (Control c : controls) json[GbkToUtf8(SpecOf(c).name)] = ControlJson(window, c);
  return json;
}

void RenderHuman(const MemoryWindow& window, const std::vector<Control>& controls, bool colour,
                 std::ostream& out) {
  for (Control c : controls) {
    const ControlSpec& entry = SpecOf(c);
    switch (entry.kind) {
      case ControlKind::kRichTextBox: RenderRich(window, entry, colour, out); break;
      case ControlKind::kListView: RenderList(window, entry, colour, out); break;
      // Tab controls print nothing as text; their selection appears only in the JSON.
      case ControlKind::kTabControl: break;
      default: out << TerminalLines(GbkText(window.Text(c))) << '\n';
    }
  }
}

}  // namespace tenlevel
