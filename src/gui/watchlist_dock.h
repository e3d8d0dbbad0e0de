#pragma once
// The watchlist (自选股): a dock beside the form, shown and hidden with F9, listing the user's
// codes with their public quotes. It refreshes at the window's 自动刷新 interval (never overlapping
// itself, paused while the window is minimised), and once whenever a code is added. Ctrl+D or the
// code box's "加入自选" adds the code in the box; the list's "添加代码…" adds codes and symbols
// with a market prefix (sh000001, the Shanghai index); Delete removes the selected rows; rows can
// be dragged into another order or sorted by a column (a click on its title sorts rising, a second
// falling, a third brings back the user's order); a double click or Enter opens the code in
// the form. A failed refresh keeps the last values, greyed, and the status strip names the failure.

#include <QDockWidget>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/watchlist_model.h"
#include "settings/settings.h"
#include "view/stock_names.h"

class QMainWindow;
class QTableView;

namespace tenlevel {

class QtWindowOps;
class StatusLine;
class WindowState;

class WatchlistDock : public QDockWidget {
 public:
  // Docks itself on the right of `window` (hidden until shown), with the codes `state` remembers;
  // writes every change of the list or the colours back to it. GUI thread.
  WatchlistDock(QMainWindow* window, QtWindowOps& ops, const Settings& settings, WindowState& state,
                StatusLine* status);

  WatchlistModel* Model() const { return model_; }
  QTableView* View() const { return view_; }
  // The width at which every column shows whole with a vertical scroll bar beside them (the
  // dock's own margins included once it is shown).
  int PreferredWidth() const;
  // Adds `code` (IsWatchlistCode: six digits or a symbol such as "sh000001"; anything else is
  // ignored) and refreshes.
  void AddCode(const QString& code);
  // The 自动刷新 interval (0: only on changes).
  void SetInterval(std::chrono::milliseconds interval);
  // Starts a refresh now unless one runs; then one follows as soon as it ends.
  void RefreshNow();
  bool Refreshing() const { return running_; }
  // Told the codes and names (GBK) of the stocks a refresh names, once per refresh. GUI thread.
  void SetNameListener(std::function<void(const StockNameList&)> listener) {
    nameListener_ = std::move(listener);
  }

 private:
  // A refresh's outcome as the window takes it in, made on the worker.
  struct WatchUpdate {
    std::vector<std::pair<QString, WatchValues>> values;
    std::vector<QString> stale;
    StockNameList names;
    QString failure;  // "" when every batch answered
  };
  void Apply(WatchUpdate& update, std::chrono::steady_clock::time_point started);
  void OpenRow(int row);
  void AskForCodes();
  void RemoveSelected();
  void Schedule();

  QtWindowOps& ops_;
  Settings settings_;
  WindowState& state_;
  StatusLine* status_;
  WatchlistModel* model_;
  QTableView* view_;
  int columnsWidth_ = 0;
  QTimer timer_;
  std::chrono::milliseconds interval_{0};
  bool running_ = false;
  bool again_ = false;  // a refresh was asked for while one ran
  std::function<void(const StockNameList&)> nameListener_;
};

}  // namespace tenlevel
