#pragma once
// The rows one round adds to a ClickHouse store (clickhouse_tables.h): kept as the round's store
// writes them, and formatted TabSeparated when the round ends, so that they are sent without
// reading them back out of the local queue. Each row ends with the recorder's identity.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

  // Ends the round: formats its rows, its own row (`round`, its number in the queue) and its clock
  // offsets among them.
  void End(int64_t round, const RoundRow& row);
  // The ended round's clock offsets count as queued (its rows were committed).
  void Queued();

  // The rows of table `table` (an index into kRoundTables), one a line; "" when none. After End.
  const std::string& Rows(size_t table) const { return rows_[table]; }
  long long Count(size_t table) const { return counts_[table]; }

 private:
  struct Trade {
    size_t place;  // an index into places_
    TradeRow row;
  };
  struct Book {
    std::string code;
    std::string receivedAt;
    std::string quoteTime;
    std::string day;
    BookFigures figures;
  };
  struct Reply {
    std::string code;
    std::string query;
    int page;
    std::string receivedAt;
    std::string body;
  };

  void EndRow(size_t table);  // the identity and the newline; counts the row
  void FormatTrades();
  void FormatBooks();
  void FormatReplies();
  void FormatClockOffsets();

  std::string rowEnd_;  // every row's last field, the identity, and its newline
  // The codes and days of the round's trades, each pair once for a run of trades that share it.
  std::vector<std::pair<std::string, std::string>> places_;
  std::vector<Trade> trades_;
  std::vector<Book> books_;
  std::vector<Reply> replies_;
  std::array<std::string, kRoundTableCount> rows_{};
  std::array<long long, kRoundTableCount> counts_{};
  std::map<std::string, int64_t, std::less<>> roundOffsets_;  // the round's smallest, per day
  std::map<std::string, int64_t, std::less<>> sentOffsets_;   // queued before, per day
  std::map<std::string, int64_t, std::less<>> endedOffsets_;  // sent with the ended round
};

}  // namespace tenlevel::record
