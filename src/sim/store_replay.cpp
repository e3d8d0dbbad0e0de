/*
 * Opens a replay's recording: a non-ClickHouse source goes straight to Recording::Open, while a
 * ClickHouse URL has the day exported into a SQLite file in a fresh temporary folder. That file is
 * opened, then the folder is removed.
 */
#include "sim/store_replay.h"

#include <cstdlib>
#include <filesystem>

#include "program/program_options.h"
#include "record/clickhouse_export.h"
#include "web/web_request.h"

namespace tenlevel {

std::unique_ptr<Recording> OpenRecordingSource(const std::string& source, const std::string& day,
                                               const Settings& settings, std::string& error) {
  if (!record::IsClickHouseUrl(source)) return Recording::Open(source, day, error);
  std::string reason;
  std::optional<record::ClickHouseTarget> target = record::ParseClickHouseUrl(source, reason);
  if (!target) {
    error = source + ": " + reason;
    return nullptr;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "tenlevel-replay-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so afterwards folder names the directory it
  // created.
  if (mkdtemp(folder.data()) == nullptr) {
    error = source + ": cannot make a temporary folder for the day's copy";
    return nullptr;
  }
  const std::string copy = folder + "/day.sqlite";
  ApplyWebSettings(settings);  // the CA file for https, the proxy
  record::ClickHouseClient client(*target, {settings.recordUser, settings.recordPassword});
  record::ExportReport report;
  std::unique_ptr<Recording> recording;
  // The copy is opened for report.day, the day the export filled in, not the requested day.
  if (record::ExportDay(client, day, {}, copy, VersionText("tenlevel-sim"), report, reason)) {
    recording = Recording::Open(copy, report.day, reason);
  }
  // The folder is removed on success and on failure, and a removal error is ignored.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!recording) error = source + ": " + reason;
  return recording;
}

}  // namespace tenlevel
