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
  for (int c = 0; c < columns; ++c) titles.push_back(Utf8(model.headerData(c, Qt::Horizontal)));
  table.push_back(std::move(titles));
  for (int r = 0; r < model.rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) row.push_back(Utf8(model.data(model.index(r, c))));
    table.push_back(std::move(row));
  }
  return table;
}

bool ExportListCsv(const QAbstractItemModel& model, const QString& path, QString* error) {
  std::string text = "\xEF\xBB\xBF" + CsvText(ListTable(model));
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly) &&
            file.write(text.data(), static_cast<qint64>(text.size())) ==
                static_cast<qint64>(text.size()) &&
            file.commit();
  if (!ok && error != nullptr) *error = file.errorString();
  return ok;
}

void AddExportAction(QAbstractItemView* view, std::function<QString()> suggestedName) {
  auto* action = new QAction(QStringLiteral("导出CSV…"), view);
  view->setContextMenuPolicy(Qt::ActionsContextMenu);
  view->addAction(action);
  QObject::connect(action, &QAction::triggered, view, [view, suggestedName] {
    QString path =
        AskSavePath(view, QStringLiteral("导出CSV"), QDir::home().filePath(suggestedName()),
                    QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty() || view->model() == nullptr) return;
    QString error;
    if (!ExportListCsv(*view->model(), path, &error)) {
      ShowWarning(view, QStringLiteral("导出CSV"),
                  QStringLiteral("无法写入 %1：%2").arg(path, error));
    }
  });
}

}  // namespace tenlevel
