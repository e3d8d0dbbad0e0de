#include "gui/window_state.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

#include "gui/watchlist_model.h"
#include "market/stock_code.h"
#include "view/refresh_plan.h"
#include "view/stock_names.h"

namespace tenlevel {
namespace {

constexpr int kMaxWatchlist = 1000;

bool IsCode(const QString& text) {
  const QByteArray ascii = text.toLatin1();
  return text.size() == 6 && IsStockCode(std::string_view(ascii.constData(), ascii.size()));
}

}  // namespace

WindowState::WindowState(const QString& path) : file_(path, QSettings::IniFormat) {}

QString WindowState::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/tenlevel/window.ini");
}

void WindowState::Write(const QString& key, const QVariant& value) {
  file_.setValue(key, value);
  file_.sync();
}

QByteArray WindowState::Geometry() const { return file_.value("window/geometry").toByteArray(); }

void WindowState::SetGeometry(const QByteArray& geometry) { Write("window/geometry", geometry); }

QByteArray WindowState::DockLayout() const { return file_.value("window/docks").toByteArray(); }

void WindowState::SetDockLayout(const QByteArray& layout) { Write("window/docks", layout); }

QString WindowState::LastCode() const {
  const QString code = file_.value("query/code").toString().trimmed();
  return IsCode(code) ? code : QStringLiteral("600123");
}

void WindowState::SetLastCode(const QString& code) {
  if (IsCode(code)) Write("query/code", code);
}

int WindowState::RefreshSeconds() const {
  bool ok = false;
  const int seconds = file_.value("query/refresh").toInt(&ok);
  const bool offered =
      std::find(kRefreshSeconds.begin(), kRefreshSeconds.end(), seconds) != kRefreshSeconds.end();
  return ok && offered ? seconds : 0;
}

void WindowState::SetRefreshSeconds(int seconds) { Write("query/refresh", seconds); }

int WindowState::TabPage() const {
  bool ok = false;
  const int page = file_.value("query/tab").toInt(&ok);
  return ok && (page == 0 || page == 1) ? page : 0;
}

void WindowState::SetTabPage(int page) { Write("query/tab", page); }

QStringList WindowState::Watchlist() const {
  // An INI value with commas reads back as a list; a hand-written one may come either way.
  const QVariant value = file_.value("watchlist/codes");
  const QStringList entries = value.typeId() == QMetaType::QStringList
                                  ? value.toStringList()
                                  : value.toString().split(QChar(','));
  QStringList codes;
  for (const QString& entry : entries) {
    const QString code = entry.trimmed();
    if (IsWatchlistCode(code) && !codes.contains(code) && codes.size() < kMaxWatchlist)
      codes << code;
  }
  return codes;
}

void WindowState::SetWatchlist(const QStringList& codes) {
  // One comma-separated value: a list QSettings would write as a variant that hand editing
  // easily breaks.
  Write("watchlist/codes", codes.join(QChar(',')));
}

bool WindowState::RedMeansDown() const {
  return file_.value("watchlist/redMeansDown").toString() == QStringLiteral("true");
}

void WindowState::SetRedMeansDown(bool swapped) {
  Write("watchlist/redMeansDown", swapped ? QStringLiteral("true") : QStringLiteral("false"));
}

QString WindowState::SavedNames() const {
  // An INI value with commas that no quotes hold reads back as a list; no name holds a comma, so
  // such a value is damaged, and the names' check drops the lines it joins.
  const QVariant value = file_.value("suggestions/names");
  const QString names = value.typeId() == QMetaType::QStringList
                            ? value.toStringList().join(QChar(','))
                            : value.toString();
  return names.size() > static_cast<qsizetype>(kMaxSavedNamesBytes) ? QString() : names;
}

void WindowState::SetSavedNames(const QString& names) { Write("suggestions/names", names); }

}  // namespace tenlevel
