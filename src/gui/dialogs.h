#pragma once
// The window's own dialogs and message boxes, in Chinese whether or not Qt's translations are
// installed: the buttons and labels are set here, not left to Qt's English defaults.

#include <QString>
#include <memory>

#include "settings/settings.h"

class QMessageBox;
class QWidget;

namespace tenlevel {

// Asks for a file to save to, starting at `suggested` (a path or a name), offering `filter`
// ("PNG 图片 (*.png)"). Returns the path, "" when the user cancelled. GUI thread.
QString AskSavePath(QWidget* parent, const QString& title, const QString& suggested,
                    const QString& filter);

// Asks for one line of text under `label`; false when the user cancelled. GUI thread.
bool AskText(QWidget* parent, const QString& title, const QString& label, QString* text);

// Shows `text` as a warning and waits until it is closed. GUI thread.
void ShowWarning(QWidget* parent, const QString& title, const QString& text);

// The box that shows the settings' warnings and errors at start (each line as the terminal prints
// it, after "错误：" or "警告："), critical when one is an error. Not shown yet. GUI thread.
std::unique_ptr<QMessageBox> SettingsBox(const SettingsLoad& load);

}  // namespace tenlevel
