#pragma once
// What the window remembers between runs: its geometry and dock layout, the last code, the
// refresh choice, the tab page, the watchlist, the colour convention and the stock names the code
// suggestions know. Kept with QSettings in an INI file in the XDG config folder
// ($XDG_CONFIG_HOME/tenlevel/window.ini). Every change is written at once, so a crash loses at
// most the change under way. Reading is lenient: a damaged or hand-edited file gives the default
// for every value that cannot be used, never a failure.

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace tenlevel {

class WindowState {
 public:
  // Uses the INI file at `path` (created on the first change). GUI thread.
  explicit WindowState(const QString& path = DefaultPath());

  // $XDG_CONFIG_HOME/tenlevel/window.ini (~/.config when the variable is unset).
  static QString DefaultPath();

  QByteArray Geometry() const;  // empty: none saved
  void SetGeometry(const QByteArray& geometry);
  QByteArray DockLayout() const;  // empty: none saved
  void SetDockLayout(const QByteArray& layout);
  QString LastCode() const;               // a six-digit code, "600123" by default
  void SetLastCode(const QString& code);  // other texts are not kept
  int RefreshSeconds() const;             // one of the offered intervals, 0 (off) by default
  void SetRefreshSeconds(int seconds);
  int TabPage() const;  // 0 or 1
  void SetTabPage(int page);
  // The watchlist's codes (IsWatchlistCode) in the user's order, no repeats.
  QStringList Watchlist() const;
  void SetWatchlist(const QStringList& codes);
  bool RedMeansDown() const;  // false by default: red up, green down
  void SetRedMeansDown(bool swapped);
  // The stock names in StockNames' saved form (as UTF-8 text, which the caller converts); "" when
  // none are saved or the saved value is longer than kMaxSavedNamesBytes characters. The lines
  // themselves are checked by StockNames::FromSavedText.
  QString SavedNames() const;
  void SetSavedNames(const QString& names);

 private:
  void Write(const QString& key, const QVariant& value);

  mutable QSettings file_;
};

}  // namespace tenlevel
