#pragma once
// "导出CSV…" on the list views: the rows shown, with the column titles (the hidden "序号" column
// included), saved as UTF-8 CSV.

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;

namespace tenlevel {

// The column titles, then every row, each cell as shown (UTF-8). GUI thread.
std::vector<std::vector<std::string>> ListTable(const QAbstractItemModel& model);

// Writes ListTable(model) as CSV to `path`: UTF-8 with a byte-order mark (so spreadsheets read
// the Chinese text), CRLF line ends. The file is replaced only when the whole text was written.
// Returns false with a message in `error` when it could not be written. GUI thread.
bool ExportListCsv(const QAbstractItemModel& model, const QString& path, QString* error);

// Gives `view` the context-menu action "导出CSV…", which asks for a file (suggesting the name
// `suggestedName` gives at that moment, in the home directory) and exports the view's model
// there. GUI thread.
void AddExportAction(QAbstractItemView* view, std::function<QString()> suggestedName);

}  // namespace tenlevel
