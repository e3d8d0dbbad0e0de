#pragma once
// Rendering an in-memory window's controls for the terminal: as a JSON object or as text.

#include <ostream>
#include <string>
#include <vector>

#include "app/memory_window.h"

namespace tenlevel {

// The JSON object {"<control name>": <state>, ...} of `controls`, in the given order. Edit boxes and
// labels give {"text"}, rich-text boxes {"text","runs"}, list views {"rows","rowColors"}, tab
// controls {"selected"}. Texts are UTF-8; line breaks stay "\r\n".
std::string ControlsJson(const MemoryWindow& window, const std::vector<Control>& controls);

// Human-readable text of `controls`: rich text in its colours (24-bit ANSI when `colour`), list views
// as aligned tables under their column titles (coloured rows), labels and edit boxes as lines.
void RenderHuman(const MemoryWindow& window, const std::vector<Control>& controls, bool colour,
                 std::ostream& out);

// Terminal columns taken by UTF-8 text (CJK and full-width characters count two).
size_t DisplayWidth(const std::string& utf8);

}  // namespace tenlevel
