#include "gui/keyboard.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QWidget>
#include <utility>

#include "gui/qt_window_ops.h"

namespace tenlevel {
namespace {

QPushButton* Button(QtWindowOps& ops, Control c) {
  return qobject_cast<QPushButton*>(ops.Widget(c));
}

// Reading order of the form: the three top panes left to right (the tab control's own row before
// its lists), the order queue below them, then the code row and the notice.
constexpr Control kTabOrder[] = {
    Control::超级列表框_大单,
    Control::超级编辑框_十档数据,
    Control::选择夹1,
    Control::页码,
    Control::按钮6,
    Control::超级列表框_逐笔,
    Control::超级列表框_逐笔1,
    Control::超级编辑框_卖一五十,
    Control::超级编辑框_买一五十,
    Control::编辑框2,
    Control::按钮2,
    Control::按钮1,
    Control::按钮3,
    Control::按钮4,
    Control::编辑框4,
};

}  // namespace

void InstallKeyboard(QWidget* window, QtWindowOps& ops) {
  const std::pair<Control, QKeySequence> keys[] = {{Control::按钮2, kTenLevelsKey},
                                                   {Control::按钮1, kBigOrdersKey},
                                                   {Control::按钮3, kTicksKey},
                                                   {Control::按钮4, kOrderQueueKey}};
  for (const auto& [control, key] : keys) {
    QPushButton* button = Button(ops, control);
    auto* shortcut = new QShortcut(key, window);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    button->setToolTip(
        QStringLiteral("%1（%2）").arg(button->text(), key.toString(QKeySequence::NativeText)));
  }

  auto* code = qobject_cast<QLineEdit*>(ops.Widget(Control::编辑框2));
  code->setToolTip(
      QStringLiteral("输入股票代码，回车查询十档数据及已打开的各项数据；Esc 停止查询"));
  auto* page = qobject_cast<QLineEdit*>(ops.Widget(Control::页码));
  QObject::connect(page, &QLineEdit::returnPressed, Button(ops, Control::按钮6),
                   &QPushButton::click);
  page->setToolTip(QStringLiteral("输入页码，回车查看"));

  // Tab leaves the rich-text boxes instead of typing into them, so the order goes through.
  for (Control box :
       {Control::超级编辑框_十档数据, Control::超级编辑框_卖一五十, Control::超级编辑框_买一五十}) {
    if (auto* edit = qobject_cast<QTextEdit*>(ops.Widget(box)))
      edit->setTabChangesFocus(true);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(ops.Widget(box)))
      plain->setTabChangesFocus(true);
  }
  // The tab control is ordered through its tab bar: ordered as a whole it would carry along the
  // page controls that are its children.
  auto focusTarget = [&ops](Control c) {
    QWidget* widget = ops.Widget(c);
    return widget->focusProxy() ? widget->focusProxy() : widget;
  };
  for (size_t i = 1; i < std::size(kTabOrder); ++i) {
    QWidget::setTabOrder(focusTarget(kTabOrder[i - 1]), focusTarget(kTabOrder[i]));
  }
  code->setFocus(Qt::OtherFocusReason);
  code->selectAll();
}

}  // namespace tenlevel
