#include "record/record_upgrade.h"

#include <filesystem>
#include <memory>

#include "record/recording_kind.h"
#include "record/schema.h"
#include "record/sqlite_db.h"
#include "record/statements.h"
#include "record/version1_upgrade.h"
#include "record/version2_upgrade.h"

namespace tenlevel::record {
namespace {

constexpr int kUpgradeBusyMilliseconds = 5000;

uintmax_t RecordingBytes(const std::string& path) {
  uintmax_t bytes = 0;
  for (const char* suffix : {"", "-wal"}) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path + suffix, error);
    bytes += error ? 0 : size;
  }
  return bytes;
}

// Writes meta's keys for a conversion by `programVersion`.
SqlStatus WriteMeta(SqlDatabase& db, const std::string& programVersion) {
  SqlStatement insert;
  SqlStatus status = db.Prepare(kWriteMetaSql, insert);
  for (const auto& [key, value] : {
           std::pair<const char*, std::string>{"schema_version", std::to_string(kSchemaVersion)},
           {"program_version", programVersion},
           {"time_zone", kMarketTimeZone},
       }) {
    if (status.Ok()) status = insert.Bind(std::string_view(key), value);
    if (status.Ok()) status = insert.Step();
  }
  // A version-2 recording names its service; a version-1 recording does not say it.
  if (status.Ok()) {
    status = db.Exec("INSERT OR IGNORE INTO meta(key, value) VALUES('service_url', '')");
  }
  return status;
}

// Converts a recording of `version` (1 or 2) in one transaction.
SqlStatus Convert(SqlDatabase& db, int version, const std::string& programVersion,
                  UpgradeReport& report, const std::stop_token& stop) {
  SqlStatus status = db.Exec("BEGIN IMMEDIATE");
  if (status.Ok()) {
    status =
        version == 2 ? UpgradeVersion2Tables(db, report) : UpgradeVersion1Tables(db, report, stop);
  }
  // SQLITE_INTERRUPT: a stop that came between two statements.
  if (status.Ok() && stop.stop_requested()) status = SqlStatus(9, "interrupted");
  if (status.Ok()) status = WriteMeta(db, programVersion);
  if (status.Ok()) status = db.Exec("COMMIT");
  if (!status.Ok() && db.InTransaction()) (void)db.Exec("ROLLBACK");
  return status;
}

}  // namespace

bool UpgradeRecording(const std::string& path, const std::string& programVersion,
                      UpgradeReport& report, std::string& error, std::stop_token stop) {
  report = UpgradeReport{};
  std::string reason;
  const RecordingKind kind = ReadRecordingKind(path, reason);
  switch (kind) {
    case RecordingKind::kVersion1:
    case RecordingKind::kVersion2:
      break;
    case RecordingKind::kCurrent:
      error = "already a recording of schema version " + std::to_string(kSchemaVersion);
      return false;
    case RecordingKind::kNew:
      error = "no recording there (the file is missing or empty)";
      return false;
    case RecordingKind::kOther:
      error = "not a tenlevel recording (" + reason + ")";
      return false;
  }
  report.bytesBefore = RecordingBytes(path);
  SqlStatus status;
  std::unique_ptr<SqlDatabase> db = SqlDatabase::Open(path, SqlAccess::kReadWriteCreate, status);
  if (!db) {
    error = status.Message();
    return false;
  }
  bool converted = false;
  {
    // A statement that runs long (a copy of a whole table, the vacuum) is interrupted on the
    // spot; the callback is gone before the connection closes.
    std::stop_callback interrupt(stop, [&db] { db->Interrupt(); });
    status = db->SetBusyTimeout(kUpgradeBusyMilliseconds);
    if (status.Ok()) {
      status = Convert(*db, kind == RecordingKind::kVersion2 ? 2 : 1, programVersion, report, stop);
      converted = status.Ok();
    }
    // Committed: the old tables' pages go back to the file system; the file is in WAL mode as the
    // recorder keeps it.
    if (converted) status = db->Exec("PRAGMA journal_mode=WAL");
    if (converted && status.Ok()) status = db->Exec("VACUUM");
    if (converted && status.Ok()) status = db->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  db.reset();
  if (!status.Ok()) {
    error = converted ? "converted to schema version " + std::to_string(kSchemaVersion) +
                            ", but the file was not compacted (" + status.Message() + ")"
                      : status.Message();
    return false;
  }
  report.bytesAfter = RecordingBytes(path);
  return true;
}

}  // namespace tenlevel::record
