#pragma once
// The rows one round adds to a ClickHouse store (clickhouse_tables.h), formatted TabSeparated as
// the round's store writes them (on the pool's workers, while other codes' requests are in
// flight), so that they are sent without reading them back out of the local queue. Each row ends
// with the recorder's identity.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "record/record_store.h"
#include "record/recorded_trade.h"
#include "replies/book_figures.h"

namespace tenlevel::record {

// The tables a round's rows go to, in the order they are sent: a round's row last, so that a round
// on the server tells that its rows are there.
inline constexpr size_t kRoundTableCount = 5;
inline constexpr std::array<const char*, kRoundTableCount> kRoundTables = {
    "trades", "books", "replies", "clock_offsets", "rounds"};
inline constexpr size_t kRoundsTable = kRoundTableCount - 1;

// Not thread-safe: its owner serializes the calls (the store's lock while the round runs).
class RoundRows {
 public:
  explicit RoundRows(std::string_view identity);

  // Forgets the rows of the round before: a new round begins.
  void Clear();

  // A trade the round stored under `day` ("YYYY-MM-DD").
  void AddTrade(std::string_view code, std::string_view day, const TradeRow& row);
  // A book the round stored: received at `receivedAt` ("YYYY-MM-DD HH:MM:SS.fff"), its quote
  // line's time ("" when none: NULL), the market's `day`.
  void AddBook(std::string_view code, std::string_view receivedAt, std::string_view quoteTime,
               std::string_view day, const BookFigures& figures);
  // A raw reply the round kept, its body as stored (compressed); page 0 when none.
  void AddReply(std::string_view code, std::string_view query, int page,
                std::string_view receivedAt, std::string_view storedBody);
  // A clock offset seen on `receivedDay`: the smallest of the round is sent when it is below every
  // one queued before for that day.
  void AddClockSample(std::string_view receivedDay, int64_t offsetMs);

  // Ends the round: adds its own row (`round`, its number in the queue) and its clock offsets.
  void End(int64_t round, const RoundRow& row);
  // The ended round's clock offsets count as queued (its rows were committed).
  void Queued();

  // The rows of table `table` (an index into kRoundTables), one a line; "" when none. Mutable so
  // that a send may lend them to its request (clickhouse_client.h), which leaves them as they were.
  std::string& Rows(size_t table) { return rows_[table]; }
  long long Count(size_t table) const { return counts_[table]; }

 private:
  void EndRow(size_t table);  // the identity and the newline; counts the row

  std::string rowEnd_;  // every row's last field, the identity, and its newline
  // The code and day of the last trade added, and their fields as written: a poll's trades share
  // them.
  std::string placeCode_;
  std::string placeDay_;
  std::string placeFields_;
  std::array<std::string, kRoundTableCount> rows_{};
  std::array<long long, kRoundTableCount> counts_{};
  std::map<std::string, int64_t, std::less<>> roundOffsets_;  // the round's smallest, per day
  std::map<std::string, int64_t, std::less<>> sentOffsets_;   // queued before, per day
  std::map<std::string, int64_t, std::less<>> endedOffsets_;  // sent with the ended round
};

}  // namespace tenlevel::record
