#pragma once
// Code suggestions while a code is typed into 编辑框2: the form's list box 列表框_联想 shown as a
// small popup above the code box. It lists matching codes from the built-in list, the codes
// queried in this run and every code whose name the window knows, with their names. The names
// come from the last run (the window's saved state), from the quote endpoint at start and from
// later replies; every change is saved. Up and Down move through the list; Enter picks the marked
// code and runs the query for it at once, as Enter in the code box does (without a marked row
// Enter runs the query for the typed code); a click picks a row the same way; Escape closes it.

#include <QObject>
#include <string>

#include "settings/settings.h"
#include "view/code_suggestions.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace tenlevel {

class QtWindowOps;
class WindowState;

class CodeSuggestionsPopup : public QObject {
 public:
  // Most rows shown at once.
  static constexpr size_t kMaxRows = 8;

  // Takes over 列表框_联想 of `window` (moved onto the window itself so that it can float above
  // the code box), with the names `state` saved; writes every change of the names back to it.
  // Parented to `window`. GUI thread.
  CodeSuggestionsPopup(QWidget* window, QtWindowOps& ops, WindowState& state);

  // Asks the quote endpoint of `settings` for the names of the built-in codes and the watchlist's
  // codes, on a worker (FetchStockNames). The window works as before while it runs, and
  // without the names when it fails: a failure is one line on stderr, nothing in the window. A
  // closing window stops it at once. GUI thread.
  void FetchNames(const Settings& settings);

  // Notes the name of a stock (GBK) that a reply gave, e.g. one of the watchlist's quotes, so
  // that typing its name or the pinyin initials of it finds the code. GUI thread.
  void NoteName(const std::string& code, const std::string& name);
  // The same for several stocks at once (a watchlist refresh): the names are saved once.
  void NoteNames(const StockNameList& names);

  // The popup list (for tests and screenshots).
  QListWidget* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update(const QString& typed);
  void Pick(int row);
  void Hide();
  void LearnFromRawReply();
  void SaveNames();

  WindowState& state_;
  QtWindowOps& ops_;
  CodeBook book_;
  QWidget* window_;
  QLineEdit* code_;
  QListWidget* list_;
  QPlainTextEdit* raw_;
};

}  // namespace tenlevel
