#pragma once
// The widget of a rich-text box, seen through what every kind of it shares: one QTextDocument
// with formatted runs, a current character format and a scroll area. A short box (the book) is a
// QTextEdit; a box that holds long text (the order queue, thousands of entries) is a
// QPlainTextEdit marked with kLongRichBoxProperty, whose layout only lays out the lines it shows.

#include <QTextCharFormat>

class QAbstractScrollArea;
class QPlainTextEdit;
class QScrollBar;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace tenlevel {

// Marks a QPlainTextEdit (a bool property) as a rich-text box of long text.
inline constexpr char kLongRichBoxProperty[] = "tenlevelLongRichBox";

class RichBox {
 public:
  // The rich-text box shown by `widget`; empty when `widget` is none (null included).
  explicit RichBox(QWidget* widget);

  explicit operator bool() const { return view_ != nullptr; }
  // The widget; identifies the box. Null when empty.
  QAbstractScrollArea* View() const { return view_; }
  // The calls below need a non-empty box.
  QTextDocument* Document() const;
  QScrollBar* VerticalScrollBar() const;
  // The format that text typed or inserted at the cursor takes.
  QTextCharFormat CurrentCharFormat() const;
  void SetCurrentCharFormat(const QTextCharFormat& format);
  // Removes all text (and the undo history).
  void Clear();

 private:
  QAbstractScrollArea* view_ = nullptr;
  QTextEdit* rich_ = nullptr;
  QPlainTextEdit* plain_ = nullptr;
};

}  // namespace tenlevel
