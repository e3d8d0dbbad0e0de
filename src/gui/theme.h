#pragma once
// The application's look: the Fusion style, a calm light palette, and CJK fonts standing in for
// the faces the window form names.

#include <QApplication>

namespace tenlevel {

// Applies the theme to `app`. Call once, before any window is created.
void ApplyTheme(QApplication& app);

// Loads Qt's own Chinese (simplified) translations, so that the standard dialogs (the file
// dialog, message boxes, context menus of edit boxes) speak the window's language. Returns false
// when they are not installed; the dialogs then stay in English. Call once, after the
// application exists.
bool InstallTranslations(QApplication& app);

// Makes PumpEvents and Delay drive this application's event loop on the GUI thread.
void InstallEventLoopHooks();

}  // namespace tenlevel
