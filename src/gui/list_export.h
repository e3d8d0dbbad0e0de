#pragma once
// "导出CSV…" on the list views: the rows as they stood when the export began, with the column
// titles (the hidden "序号" column included), saved as UTF-8 CSV. A list that was still being
// filled row by row at that moment is exported as it stood, and the user is told it was incomplete.

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;

namespace tenlevel {

// The column titles, then every row, each cell as shown (UTF-8). GUI thread.
std::vector<std::vector<std::string>> ListTable(const QAbstractItemModel& model);

// Writes `table` (as ListTable gives it) as CSV to `path`: UTF-8 with a byte-order mark (so
// spreadsheets read the Chinese text), CRLF line ends. The file is replaced only when the whole
// text was written. Returns false with a message in `error` when it could not be written.
bool ExportListCsv(const std::vector<std::vector<std::string>>& table, const QString& path,
                   QString* error);

// What the user is told about an export of `rows` rows taken while the list's fill had come to
// `done` of `total` records: that the list was not yet complete and the file holds only those rows.
// Pure.
QString UnfinishedExportNote(int rows, int done, int total);

// How far a row-by-row fill of the list had come, (done, total), or nullopt when none was under
// way.
using FillState = std::function<std::optional<std::pair<int, int>>()>;

// Gives `view` the context-menu action "导出CSV…": it takes the rows and `filling()` at once, then
// asks for a file (suggesting the name `suggestedName` gives, in the home directory) and writes
// the rows taken; a fill under way when they were taken is reported with UnfinishedExportNote once
// the file is written. GUI thread.
void AddExportAction(QAbstractItemView* view, std::function<QString()> suggestedName,
                     FillState filling);

}  // namespace tenlevel
