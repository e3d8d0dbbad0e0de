#pragma once
// Code suggestions while a code is typed into 编辑框2: the form's list box 列表框_联想 shown as a
// small popup above the code box. It lists matching codes from the built-in list and the codes
// queried in this run, with the names ten-level replies have given. Up and Down move through it,
// Enter picks the marked code (without a marked row Enter runs the query as usual), Escape closes
// it, and a click picks a row.

#include <QObject>

#include "view/code_suggestions.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace tenlevel {

class QtWindowOps;

class CodeSuggestionsPopup : public QObject {
 public:
  // Most rows shown at once.
  static constexpr size_t kMaxRows = 8;

  // Takes over 列表框_联想 of `window` (moved onto the window itself so that it can float above
  // the code box). Parented to `window`. GUI thread.
  CodeSuggestionsPopup(QWidget* window, QtWindowOps& ops);

  // Notes the name of a stock (GBK), e.g. from the watchlist's quotes, so that typing its name
  // or the pinyin initials of it finds the code. GUI thread.
  void NoteName(const std::string& code, const std::string& name) { book_.NoteName(code, name); }

  // The popup list (for tests and screenshots).
  QListWidget* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update(const QString& typed);
  void Pick(int row);
  void Hide();
  void LearnFromRawReply();

  CodeBook book_;
  QWidget* window_;
  QLineEdit* code_;
  QListWidget* list_;
  QPlainTextEdit* raw_;
};

}  // namespace tenlevel
