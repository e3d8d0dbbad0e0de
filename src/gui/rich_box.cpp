/*
 * Shows a QTextEdit, or a QPlainTextEdit marked with kLongRichBoxProperty, through one interface:
 * the constructor sets view_ and one of rich_ or plain_, and each call forwards to whichever is
 * set.
 */
#include "gui/rich_box.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace tenlevel {

// A QPlainTextEdit without the property, or any other widget, leaves all three pointers null, so
// the box tests false.
RichBox::RichBox(QWidget* widget) {
  if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
    rich_ = rich;
    view_ = rich;
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget);
             plain != nullptr && plain->property(kLongRichBoxProperty).toBool()) {
    plain_ = plain;
    view_ = plain;
  }
}

// A null rich_ is taken to mean plain_ is set.
QTextDocument* RichBox::Document() const { return rich_ ? rich_->document() : plain_->document(); }

QScrollBar* RichBox::VerticalScrollBar() const { return view_->verticalScrollBar(); }

QTextCharFormat RichBox::CurrentCharFormat() const {
  return rich_ ? rich_->currentCharFormat() : plain_->currentCharFormat();
}

void RichBox::SetCurrentCharFormat(const QTextCharFormat& format) {
  if (rich_)
    rich_->setCurrentCharFormat(format);
  else
    plain_->setCurrentCharFormat(format);
}

void RichBox::Clear() {
  if (rich_)
    rich_->clear();
  else
    plain_->clear();
}

}  // namespace tenlevel
