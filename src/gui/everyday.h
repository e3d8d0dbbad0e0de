#pragma once
// The conveniences around the form: keyboard use, code suggestions, live refresh, the status line,
// the pane tags and CSV export. They add to the window without changing any of its controls: the
// refresh choice and the status line sit on a strip of kStripHeight below the form.

#include <QWidget>

class QBoxLayout;

#include "settings/settings.h"

namespace tenlevel {

class QtWindowOps;

inline constexpr int kStripHeight = 24;

class CodeSuggestionsPopup;
class QueryFeed;
class LiveRefresh;
class StatusLine;
class WindowState;

// The parts that other additions to the window build on. Owned by the form.
struct EverydayParts {
  StatusLine* status;
  LiveRefresh* refresh;
  CodeSuggestionsPopup* suggestions;
  QueryFeed* feed;
};

// Installs everything on `form` (its controls already built and wired in `ops`); the strip's
// widgets go into `strip`; the suggestions keep their names in `state`. GUI thread; call once.
EverydayParts InstallEverydayUse(QWidget* form, QBoxLayout* strip, QtWindowOps& ops,
                                 const Settings& settings, WindowState& state);

}  // namespace tenlevel
