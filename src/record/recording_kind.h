#pragma once
// What a file offered as a recording holds, told without writing to it.

#include <string>

namespace tenlevel::record {

enum class RecordingKind {
  kNew,       // absent, or zero bytes: the recorder may create the recording there
  kCurrent,   // a recording of this schema version (record/schema.h)
  kVersion2,  // a recording of schema version 2: meta says so, the version-2 tables
  kVersion1,  // a recording of schema version 1: no meta, the version-1 tables and trade key
  kOther,     // anything else: not SQLite, damaged, another application's database
};

// Reads `path` (UTF-8) read-only: its size, and for a SQLite file its tables, columns and, for a
// version-1 layout, the trades table's unique key. Never creates or writes the file. For kOther
// `reason` says why, in a few words (SQLite's message when it cannot be read).
RecordingKind ReadRecordingKind(const std::string& path, std::string& reason);

}  // namespace tenlevel::record
