#include "gui/keyboard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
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

constexpr Control kFormStops[] = {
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
};

bool TakesTabFocus(const QWidget* widget) {
  return widget->isVisible() && widget->isEnabled() &&
         (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// True when `widget` is `window` or lies in it or in one of its floating docks.
bool Within(const QWidget* widget, const QWidget* window) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (w == window) return true;
  }
  return false;
}

// Turns the Menu key and Shift+F10 into a keyboard context-menu event for the focused control.
// The X11 platform sends such an event of its own for the Menu key, before the key: the menu is
// open by then and takes the key, so the key opens no second one.
class MenuKeys : public QObject {
 public:
  explicit MenuKeys(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
    const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
    if ((!menuKey && !shiftF10) || QApplication::activePopupWidget() != nullptr) return false;
    QWidget* target = QApplication::focusWidget();
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (target == nullptr || receiver == nullptr || !Within(target, window_) ||
        (receiver != target && !receiver->isAncestorOf(target))) {
      return false;
    }
    // At the text cursor or the current row, as the platform places a keyboard menu; at the
    // middle of a control that has neither.
    auto* scrolled = qobject_cast<QAbstractScrollArea*>(target);
    QWidget* origin = scrolled != nullptr ? scrolled->viewport() : target;
    const QRect cursor = target->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint at = cursor.isValid() && origin->rect().contains(cursor.center())
                          ? cursor.center()
                          : origin->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, origin->mapTo(target, at),
                           origin->mapToGlobal(at), key->modifiers());
    QCoreApplication::sendEvent(target, &menu);
    return true;
  }

 private:
  QWidget* window_;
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
  // The banner is read, not worked: a click still selects its text to copy.
  ops.Widget(Control::编辑框4)->setFocusPolicy(Qt::ClickFocus);
  code->setFocus(Qt::OtherFocusReason);
  code->selectAll();
}

std::vector<QWidget*> FormTabStops(QtWindowOps& ops) {
  std::vector<QWidget*> stops;
  for (Control c : kFormStops) {
    // The tab control stops at its tab bar; its pages' controls are stops of their own.
    QWidget* widget = ops.Widget(c);
    stops.push_back(widget->focusProxy() ? widget->focusProxy() : widget);
  }
  return stops;
}

QWidget* NextTabStop(const std::vector<QWidget*>& stops, const QWidget* from, bool forward) {
  const int count = static_cast<int>(stops.size());
  int at = -1;
  for (int i = 0; i < count && from != nullptr; ++i) {
    if (stops[i] == from || stops[i]->isAncestorOf(from)) at = i;
  }
  if (at < 0) return nullptr;
  for (int step = 1; step < count; ++step) {
    QWidget* next = stops[((forward ? at + step : at - step) % count + count) % count];
    if (TakesTabFocus(next)) return next;
  }
  return nullptr;
}

void InstallMenuKeys(QWidget* window) { new MenuKeys(window); }

}  // namespace tenlevel
