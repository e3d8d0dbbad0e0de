#pragma once
// The ClickHouse store's local queue. The recorder writes its rounds into a SQLite recording of its
// own (record_store.h), which tells it which trades it has stored. The queue listens to that store
// (RoundListener): it keeps the rows a round adds in memory (round_rows.h) and notes the round as
// in flight in the round's own transaction. After the commit, SendRound inserts the round's rows
// from memory, one insert per table; the round's own row, which tells that its rows are on the
// server, goes after them, with those of the next rounds (one insert for kRoundRowsBatch rounds,
// and at the end). Only when the server does not take them (or older rows wait) do they go into
// the file's outbox, in a transaction of their own, to be sent oldest first, several rounds to an
// insert, before any later round. Once a round's rows are on the server or in the outbox, its books
// and raw replies leave the recording (in the next round's transaction); the trades stay as the
// recorder's memory of what it stored.
//
// A recorder killed before a round's rows are all sent leaves the round in flight: the next open of
// the file puts the recording's books and raw replies, the rounds from the first in flight, the
// clock offsets and every trade (which of them the server has is not known) into the outbox. So
// nothing committed is lost, and a row sent twice (a reply lost after the insert, or such a start)
// is one row on the server (the tables' identities, clickhouse_tables.h).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "record/clickhouse_client.h"
#include "record/record_store.h"
#include "record/round_rows.h"
#include "record/sqlite_db.h"

namespace tenlevel::record {

// What waits is sent in inserts of about this many bytes at most.
inline constexpr size_t kQueueBatchBytes = 8u << 20;
// The rounds whose own rows go to the server in one insert.
inline constexpr long long kRoundRowsBatch = 10;

class ClickHouseQueue : public RoundListener {
 public:
  // Opens the queue in the recording at `path` (opened by a RecordStore first), adds its outbox,
  // queues the rounds a killed recorder left in flight (and the rows of a queue of the earlier
  // layout, whose triggers noted them in tables of their own), makes the database and the store's
  // tables on the server when missing and sends `meta` (key, value) under `identity`. nullptr with
  // `error` set (the reason) when the file or the server fails: the server must be reachable.
  static std::unique_ptr<ClickHouseQueue> Open(
      const std::string& path, ClickHouseClient client, std::string identity,
      const std::vector<std::pair<std::string, std::string>>& meta, std::string& error);

  // Sends the round committed last: what waits from before first, then its rows from memory. True
  // when nothing is left waiting; false with Error() set (the server's or the file's failure) when
  // the server did not take them all: those wait for the next send. Only after a successful
  // commit of a round of the store this queue listens to. Not thread-safe: one caller (the
  // recorder's thread), between rounds.
  bool SendRound();

  // Sends every row waiting in the file, oldest first. True when none is left; false with Error()
  // set when the server did not take them all. Not thread-safe, as SendRound.
  bool Send();

  // The rows waiting to be sent; -1 when the file cannot tell.
  long long Waiting();

  // True once the file could not take a round's rows into its outbox: those rounds stay in
  // flight in it (a later open queues them), nothing leaves the file any more, and every send
  // fails. The file must be kept.
  bool FileFailed() const { return fileFailed_; }

  // Why the last send stopped; "" after a send that left nothing waiting.
  const std::string& Error() const { return error_; }

  // Ends the last round's flight when it reached the server.
  ~ClickHouseQueue() override;

  // RoundListener: the store's calls, under its lock.
  bool RoundBegun(SqlDatabase& db, std::string& error) override;
  void TradeAdded(std::string_view code, std::string_view day, const TradeRow& row) override;
  void BookAdded(std::string_view code, const PolledBook& book, std::string_view day,
                 const BookFigures& figures) override;
  void ReplyAdded(std::string_view code, const PolledReply& reply,
                  std::string_view storedBody) override;
  void ClockSample(std::string_view receivedDay, int64_t offsetMs) override;
  bool RoundEnding(SqlDatabase& db, const RoundRow& row, std::string& error) override;

 private:
  ClickHouseQueue(ClickHouseClient client, std::string identity)
      : client_(std::move(client)), identity_(std::move(identity)), rows_(identity_) {}
  // Puts what the rounds in flight left in the recording into the outbox; in the caller's
  // transaction.
  SqlStatus Recover();
  // Puts the rows of earlier rounds not sent yet and, `withRound`, the ended round's into the
  // outbox, and ends their flights. False (Error() says why) when the file fails: the rounds stay
  // in flight then.
  bool Queue(bool withRound);
  // Inserts the rows of the rounds whose other rows are on the server; queues them when the server
  // does not take them (false then).
  bool SendPendingRounds();
  // Sends a group of outbox entries (about kQueueBatchBytes); `more` tells whether anything is left
  // after it.
  bool SendGroup(bool& more);
  // Takes the outbox's entries `first` to `last` off once sent.
  bool Drop(int64_t first, int64_t last);

  ClickHouseClient client_;
  std::string identity_;
  std::unique_ptr<SqlDatabase> db_;
  RoundRows rows_;
  bool ended_ = false;  // the round's rows are in rows_, the round in flight
  int64_t round_ = 0;   // the round ended last
  // The rows of rounds whose other rows are on the server, not yet sent.
  std::string pendingRounds_;
  long long pendingCount_ = 0;
  int64_t flightsDone_ = 0;  // the last round whose rows are all on the server or queued
  bool sentRows_ = false;    // the recording holds rows the server has (they leave next round)
  bool backlog_ = false;     // entries wait in the outbox
  bool fileFailed_ = false;  // see FileFailed
  std::string error_;
};

// Sends what waits in the queue a recorder left at `path` ("queue-<identity>.sqlite", the rows
// named as that recorder's) to `client`'s server, oldest first, and removes the file once nothing
// waits. The file is locked meanwhile (queue_files.h): a queue in use by a recorder, or being sent
// by another process, is not sent. True with `sent` (the rows sent) when the queue is empty;
// false with `error` set when the file is no queue (not a recording of this version: such a file
// is left as it is), is in use, or the server did not take every row (those stay in the file).
bool SendQueueFile(const std::string& path, ClickHouseClient client, long long& sent,
                   std::string& error);

// Makes the target's database (when it is missing) and the store's tables (clickhouse_tables.h)
// on `client`'s server. False with `error` set on a failure.
bool CreateClickHouseTables(ClickHouseClient& client, std::string& error);

}  // namespace tenlevel::record
