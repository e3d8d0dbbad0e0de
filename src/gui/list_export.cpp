/*
 * Converts a list view's model into a table of UTF-8 strings and saves it as CSV through
 * QSaveFile. AddExportAction captures the table and the fill state before the save dialog opens.
 * It then writes the file and warns either on failure or about an incomplete fill.
 */
#include "gui/list_export.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QSaveFile>

#include "gui/dialogs.h"
#include "text/csv.h"

namespace tenlevel {
namespace {

std::string Utf8(const QVariant& value) { return value.toString().toStdString(); }

}  // namespace

std::vector<std::vector<std::string>> ListTable(const QAbstractItemModel& model) {
  std::vector<std::vector<std::string>> table;
  int columns = model.columnCount();
  std::vector<std::string> titles;
  // Row 0 holds the header titles, so n model rows give n + 1 entries; AddExportAction subtracts
  // that one row again.
  for (int c = 0; c < columns; ++c) titles.push_back(Utf8(model.headerData(c, Qt::Horizontal)));
  table.push_back(std::move(titles));
  for (int r = 0; r < model.rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) row.push_back(Utf8(model.data(model.index(r, c))));
    table.push_back(std::move(row));
  }
  return table;
}

bool ExportListCsv(const std::vector<std::vector<std::string>>& table, const QString& path,
                   QString* error) {
  // The fixed three-byte prefix goes first so it stands at the very start of the file.
  std::string text = "\xEF\xBB\xBF" + CsvText(table);
  QSaveFile file(path);
  // Short-circuits: a failed open skips the write, and a short write skips commit, so QSaveFile
  // discards its temporary and leaves the target untouched.
  bool ok = file.open(QIODevice::WriteOnly) &&
            file.write(text.data(), static_cast<qint64>(text.size())) ==
                static_cast<qint64>(text.size()) &&
            file.commit();
  if (!ok && error != nullptr) *error = file.errorString();
  return ok;
}

QString UnfinishedExportNote(int rows, int done, int total) {
  return QStringLiteral(
             "导出时列表仍在填充（已处理 %1/%2 条记录），文件只含当时列出的 %3 行，"
             "不是完整的查询结果。")
      .arg(done)
      .arg(total)
      .arg(rows);
}

void AddExportAction(QAbstractItemView* view, std::function<QString()> suggestedName,
                     FillState filling) {
  // Parented to the view, which owns it; with ActionsContextMenu the view's actions make up its
  // right-click menu.
  auto* action = new QAction(QStringLiteral("导出CSV…"), view);
  view->setContextMenuPolicy(Qt::ActionsContextMenu);
  view->addAction(action);
  QObject::connect(action, &QAction::triggered, view, [view, suggestedName, filling] {
    if (view->model() == nullptr) return;
    // Taken in one go before the file dialog, whose event loop lets a fill go on adding rows.
    const std::vector<std::vector<std::string>> table = ListTable(*view->model());
    const std::optional<std::pair<int, int>> fill = filling();
    QString path =
        AskSavePath(view, QStringLiteral("导出CSV"), QDir::home().filePath(suggestedName()),
                    QStringLiteral("CSV 文件 (*.csv)"));
    // An empty path means the dialog was cancelled, so nothing is written.
    if (path.isEmpty()) return;
    QString error;
    if (!ExportListCsv(table, path, &error)) {
      ShowWarning(view, QStringLiteral("导出CSV"),
                  QStringLiteral("无法写入 %1：%2").arg(path, error));
    } else if (fill) {
      // The row count leaves out the title row: 121 table entries taken at 300 of 1000 records
      // give a note of 300/1000 and 120 rows.
      ShowWarning(
          view, QStringLiteral("导出CSV"),
          UnfinishedExportNote(static_cast<int>(table.size()) - 1, fill->first, fill->second));
    }
  });
}

}  // namespace tenlevel
