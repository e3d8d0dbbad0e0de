#pragma once
// Rendering an in-memory window's controls for the terminal: as a JSON object or as text.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "window/memory_window.h"
#include "window/row_colours.h"
#include "cli/json_text.h"

namespace tenlevel {

// The JSON object {"<control name>": <state>, ...} of `controls`, in the given order. Edit boxes and
// labels give {"text"}, rich-text boxes {"text","runs"}, list views {"rows","rowColors"}, tab
// controls {"selected"}. Texts are UTF-8; line breaks stay "\r\n".
Json ControlsJson(const MemoryWindow& window, const std::vector<Control>& controls);

// Human-readable text of `controls`: rich text in its colours (24-bit ANSI when `colour`), list views
// as aligned tables under their column titles (coloured rows), labels and edit boxes as lines.
void RenderHuman(const MemoryWindow& window, const std::vector<Control>& controls, bool colour,
                 std::ostream& out);

// An aligned table of UTF-8 texts: the titles (bold when `colour`), then one line per row of
// `cells`, each column as wide as its widest text (DisplayWidth), columns two spaces apart. A row
// with colours in `colours` (same index; missing or nullopt: none) is drawn in them when `colour`.
void RenderTable(const std::vector<std::string>& titles,
                 const std::vector<std::vector<std::string>>& cells,
                 const std::vector<std::optional<RowColours>>& colours, bool colour,
                 std::ostream& out);

// Terminal columns taken by UTF-8 text (CJK and full-width characters count two).
size_t DisplayWidth(const std::string& utf8);

}  // namespace tenlevel
