#pragma once
// The conveniences around the form: keyboard use, code suggestions, live refresh, the status line
// and CSV export. They add to the window without changing any of its controls: the refresh choice
// and the status line sit on a strip below the form, which grows the window by kStripHeight.

#include <QWidget>

#include "app/settings.h"

namespace tenlevel {

class QtWindowOps;

inline constexpr int kStripHeight = 24;

// Installs everything on `window` (its controls already built and wired in `ops`). GUI thread;
// call once.
void InstallEverydayUse(QWidget* window, QtWindowOps& ops, const Settings& settings);

}  // namespace tenlevel
