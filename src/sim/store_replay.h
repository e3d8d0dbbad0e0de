#pragma once
// The recording a replay reads: a SQLite file as it is, or a day of a ClickHouse store
// ("clickhouse://host[:port]/database", record/clickhouse_client.h) copied into a temporary SQLite
// recording first (record/clickhouse_export.h), so that both are served alike.

#include <memory>
#include <string>

#include "settings/settings.h"
#include "sim/recording.h"

namespace tenlevel {

// Opens `source` for `day` (empty: the latest). A ClickHouse store is read with the user and
// password of `settings` (record_user, record_password); its copy is removed once open (the open
// file stays readable until the recording closes). nullptr with `error` set (one line naming the
// source, without credentials) on failure.
std::unique_ptr<Recording> OpenRecordingSource(const std::string& source, const std::string& day,
                                               const Settings& settings, std::string& error);

}  // namespace tenlevel
