#pragma once
// The window's keyboard use: Enter in the page box runs "查看", F5 to F8 run the four query
// buttons (each shown in its button's tooltip), Tab and Shift+Tab go through one order of stops
// in reading order (Tab leaves the rich-text boxes and the lists), the Menu key and Shift+F10
// open the context menu of the focused control as a right click does, and the code box has the
// focus at start. Enter in the code box and Esc belong to the everyday conveniences
// (everyday.h), since they act on every opened view.

#include <QKeySequence>
#include <vector>

class QWidget;

namespace tenlevel {

class QtWindowOps;

// The shortcut of a query button ("十档数据" F5, "大单数据" F6, "逐笔数据" F7, "委托数据" F8).
inline const QKeySequence kTenLevelsKey{Qt::Key_F5};
inline const QKeySequence kBigOrdersKey{Qt::Key_F6};
inline const QKeySequence kTicksKey{Qt::Key_F7};
inline const QKeySequence kOrderQueueKey{Qt::Key_F8};

// Installs the keys above (but the Tab order, see TabStops) on `window`, whose controls `ops`
// holds. Every key works by clicking the button itself, so it runs whatever the button runs.
// GUI thread; call once.
void InstallKeyboard(QWidget* window, QtWindowOps& ops);

// The form's Tab stops in reading order: the three top panes left to right (the tab control by
// its tab bar, then the page row and the lists of its pages), the order queue below them, then
// the code box and the four buttons. The notice banner is no stop. GUI thread.
std::vector<QWidget*> FormTabStops(QtWindowOps& ops);

// The stop that Tab (`forward`) or Shift+Tab moves to from `from`, a stop or a widget inside one:
// the next of `stops` that can take the focus now (shown, enabled, taking focus by Tab), round
// the end. Null when `from` is in none of them or no other can take the focus. GUI thread.
QWidget* NextTabStop(const std::vector<QWidget*>& stops, const QWidget* from, bool forward);

// Opens the context menu of the focused control of `window` (its floating docks included) on
// the Menu key and Shift+F10, as a right click on it does. GUI thread; call once.
void InstallMenuKeys(QWidget* window);

}  // namespace tenlevel
