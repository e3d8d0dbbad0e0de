#pragma once
// The window's keyboard use: Enter in the page box runs "查看", F5 to F8 run the four query
// buttons (each shown in its button's tooltip), the tab order follows the layout (Tab leaves the
// rich-text boxes) and the code box has the focus at start. Enter in the code box and Esc belong
// to the everyday conveniences (everyday.h), since they act on every opened view.

#include <QKeySequence>

class QWidget;

namespace tenlevel {

class QtWindowOps;

// The shortcut of a query button ("十档数据" F5, "大单数据" F6, "逐笔数据" F7, "委托数据" F8).
inline const QKeySequence kTenLevelsKey{Qt::Key_F5};
inline const QKeySequence kBigOrdersKey{Qt::Key_F6};
inline const QKeySequence kTicksKey{Qt::Key_F7};
inline const QKeySequence kOrderQueueKey{Qt::Key_F8};

// Installs all of the above on `window`, whose controls `ops` holds. Every key works by clicking
// the button itself, so it runs whatever the button runs. GUI thread; call once.
void InstallKeyboard(QWidget* window, QtWindowOps& ops);

}  // namespace tenlevel
