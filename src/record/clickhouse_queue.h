#pragma once
// The ClickHouse store's local queue. The recorder writes its rounds into a SQLite recording of its
// own (record_store.h), which tells it which trades it has stored; triggers in that file note
// every row a round adds in outbox tables, in the round's own transaction, so a committed round is
// queued whole. Send inserts the rows waiting into the server, oldest first, one insert per table
// (a batch of at most kQueueBatchRows), and takes them off the queue once the server has them: the
// shipped books and raw replies leave the file, the trades stay as the recorder's memory of what
// it stored. A lost server keeps the rows waiting; nothing leaves the queue that the server did not
// accept, and a row sent twice (a reply lost after the insert) is one row on the server (the
// tables' identities, clickhouse_tables.h).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "record/clickhouse_client.h"
#include "record/sqlite_db.h"

namespace tenlevel::record {

inline constexpr int kQueueBatchRows = 50000;

class ClickHouseQueue {
 public:
  // Opens the queue in the recording at `path` (opened by a RecordStore first), adds its outbox
  // tables and triggers, makes the store's tables on the server when missing and sends `meta`
  // (key, value) under `identity`. nullptr with `error` set (the reason) when the file or the
  // server fails: the server must be reachable at the start.
  static std::unique_ptr<ClickHouseQueue> Open(
      const std::string& path, ClickHouseClient client, std::string identity,
      const std::vector<std::pair<std::string, std::string>>& meta, std::string& error);

  // Sends every row waiting, oldest first. True when none is left; false with Error() set (the
  // server's or the file's failure) when the server did not take them all: those wait for the
  // next Send. Not thread-safe: one caller (the recorder's thread).
  bool Send();

  // The rows waiting to be sent; -1 when the file cannot tell.
  long long Waiting();

  // Why the last Send stopped; "" after a Send that left nothing waiting.
  const std::string& Error() const { return error_; }

 private:
  ClickHouseQueue(ClickHouseClient client, std::string identity)
      : client_(std::move(client)), identity_(std::move(identity)) {}
  // Sends one batch of `table` (an index into the outbox table list); the rows sent in `sent`.
  bool SendBatch(size_t table, long long& sent);

  ClickHouseClient client_;
  std::string identity_;
  std::unique_ptr<SqlDatabase> db_;
  std::string error_;
};

// Sends what waits in the queue a recorder left at `path` ("queue-<identity>.sqlite", the rows
// named as that recorder's) to `client`'s server, oldest first, and removes the file once nothing
// waits. True with `sent` (the rows sent) when the queue is empty; false with `error` set when
// the file is no queue or the server did not take every row (those stay in the file).
bool SendQueueFile(const std::string& path, ClickHouseClient client, long long& sent,
                   std::string& error);

// Makes the store's tables (clickhouse_tables.h) on `client`'s server when missing. False with
// `error` set on a failure.
bool CreateClickHouseTables(ClickHouseClient& client, std::string& error);

}  // namespace tenlevel::record
