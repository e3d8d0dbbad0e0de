#include "sim/recording.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "record/book_rows.h"
#include "record/market_day.h"
#include "record/record_upgrade.h"
#include "record/recording_kind.h"
#include "record/schema.h"
#include "replies/book_figures.h"
#include "sim/market.h"
#include "sim/replies.h"

namespace tenlevel {
namespace {

constexpr int32_t kMsPerDay = 24 * 3600 * 1000;
constexpr int kBusyWaitMs = 2000;

// The newest trades kept per request, as many as the live market keeps.
constexpr const char* kTradesSql =
    "SELECT field1, time, price, volume, size_figure, field6, field7, direction FROM trades "
    "WHERE code = ?1 AND day = ?2 AND time <= ?3 ORDER BY time DESC, field1 DESC LIMIT ?4";
// The decimals of the code's prices: those of its latest book.
constexpr const char* kDecimalsSql =
    "SELECT price_decimals FROM book_rows WHERE code = ?1 "
    "ORDER BY received_day DESC, received_ms DESC LIMIT 1";

std::string BookSql() {
  return std::string("SELECT ") + record::kBookFigureColumns +
         " FROM books WHERE code = ?1 AND received_day = ?2 AND received_ms <= ?3 "
         "ORDER BY received_ms DESC LIMIT 1";
}

int32_t ClampToDay(int64_t ms) {
  return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, kMsPerDay - 1));
}

// Runs a query of one row into `read`; a query without a row leaves it unread. The status of the
// run.
template <typename Read>
record::SqlStatus OneRow(record::SqlStatement& statement, Read read) {
  record::SqlStatus status = statement.Step();
  if (status.Row()) {
    read(statement);
    status = statement.Reset();
  }
  return status;
}

// A recording of an earlier schema version, converted in a temporary folder: a copy of the file
// (and of its write-ahead log), upgraded there and left as one file without a log, so
// that it opens read-only like any other. The folder goes when this does; the file opened from it
// stays readable until it is closed.
class UpgradedCopy {
 public:
  ~UpgradedCopy() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  // Makes the copy of `path`; its path, or nullopt with `error` set.
  std::optional<std::string> Make(const std::string& path, std::string& error) {
    folder_ = (std::filesystem::temp_directory_path() / "tenlevel-upgrade-XXXXXX").string();
    if (mkdtemp(folder_.data()) == nullptr) {
      folder_.clear();
      error = "cannot make a temporary folder to convert it in";
      return std::nullopt;
    }
    const std::string copy = folder_ + "/day.sqlite";
    // The file and its log as they are: no recorder writes a recording of an earlier version.
    std::error_code failed;
    std::filesystem::copy_file(path, copy, failed);
    if (!failed && std::filesystem::exists(path + "-wal")) {
      std::filesystem::copy_file(path + "-wal", copy + "-wal", failed);
    }
    if (failed) {
      error = "cannot copy it to convert it (" + failed.message() + ")";
      return std::nullopt;
    }
    record::UpgradeReport report;
    if (!record::UpgradeRecording(copy, "tenlevel-sim", report, error)) return std::nullopt;
    record::SqlStatus status;
    std::unique_ptr<record::SqlDatabase> db =
        record::SqlDatabase::Open(copy, record::SqlAccess::kReadWriteCreate, status);
    if (db) status = db->Exec("PRAGMA journal_mode=DELETE");
    if (!status.Ok()) {
      error = "cannot convert it (" + status.Message() + ")";
      return std::nullopt;
    }
    return copy;
  }

 private:
  std::string folder_;
};

}  // namespace

std::optional<int32_t> ParseDayClock(std::string_view text) {
  if (text.size() == 12) return ClockMsOf(text);
  const std::optional<int64_t> ms = record::QuoteTimeMs(text);
  if (!ms) return std::nullopt;
  return static_cast<int32_t>(*ms);
}

bool IsDayText(std::string_view text) { return record::DayNumber(text).has_value(); }

std::unique_ptr<Recording> Recording::Open(const std::string& path, std::string_view day,
                                           std::string& error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    error = "cannot open " + path + " (a directory)";
    return nullptr;
  }
  std::string cause;
  const record::RecordingKind kind = record::ReadRecordingKind(path, cause);
  UpgradedCopy upgraded;
  std::string readPath = path;
  switch (kind) {
    case record::RecordingKind::kCurrent:
      break;
    case record::RecordingKind::kVersion1:
    case record::RecordingKind::kVersion2:
      if (std::optional<std::string> copy = upgraded.Make(path, cause)) {
        readPath = *copy;
        break;
      }
      error = path + ": a recording of an earlier schema version: " + cause;
      return nullptr;
    case record::RecordingKind::kNew:
      error = "cannot open " + path + " (no recording there: the file is missing or empty)";
      return nullptr;
    case record::RecordingKind::kOther:
      error = path + " is not a tenlevel recording (" + cause + ")";
      return nullptr;
  }
  std::unique_ptr<Recording> recording(new Recording());
  // Read-only, and never created: a mistyped path must not leave an empty database behind.
  record::SqlStatus status;
  recording->db_ = record::SqlDatabase::Open(readPath, record::SqlAccess::kReadOnly, status);
  if (recording->db_) status = recording->db_->SetBusyTimeout(kBusyWaitMs);
  if (!status.Ok()) {
    error = "cannot open " + path + " (" + status.Message() + ")";
    return nullptr;
  }
  if (!recording->Prepare(cause)) {
    error = path + " is not a tenlevel recording (" + cause + ")";
    return nullptr;
  }
  if (!recording->ChooseDay(day, cause) || !recording->ReadClockOffset(cause) ||
      !recording->FindMoments(cause) || !recording->FindFirstTrade(cause)) {
    error = path + ": " + cause;
    return nullptr;
  }
  return recording;
}

bool Recording::Prepare(std::string& error) {
  const std::string bookSql = BookSql();
  const std::pair<std::string_view, record::SqlStatement*> statements[] = {
      {bookSql, &bookStatement_},
      {kTradesSql, &tradesStatement_},
      {kDecimalsSql, &decimalsStatement_}};
  for (const auto& [sql, statement] : statements) {
    if (const record::SqlStatus status = db_->Prepare(sql, *statement); !status.Ok()) {
      error = status.Message();
      return false;
    }
  }
  return true;
}

bool Recording::ChooseDay(std::string_view day, std::string& error) {
  record::SqlStatus status;
  if (!day.empty()) {
    const std::optional<int64_t> number = record::DayNumber(day);
    if (!number) {
      error = "not a day YYYY-MM-DD: " + std::string(day);
      return false;
    }
    dayNumber_ = *number;
  } else {
    record::SqlStatement statement;
    status = db_->Prepare("SELECT coalesce(max(day), 0) FROM book_rows", statement);
    if (status.Ok()) {
      status = OneRow(statement, [&](auto& row) { dayNumber_ = row.ColumnInt64(0); });
    }
  }
  // The date the day's books arrived on, by the recorder's clock (the market's clock; a
  // simulated market's day may carry another date).
  if (status.Ok() && dayNumber_ != 0) {
    record::SqlStatement statement;
    status = db_->Prepare("SELECT min(received_day) FROM book_rows WHERE day = ?1", statement);
    if (status.Ok()) status = statement.Bind(dayNumber_);
    if (status.Ok()) {
      status = OneRow(statement, [&](auto& row) { receivedDay_ = row.ColumnInt64(0); });
    }
    if (receivedDay_ == 0) receivedDay_ = dayNumber_;
  }
  if (!status.Ok()) {
    error = "not a tenlevel recording (" + status.Message() + ")";
    return false;
  }
  if (dayNumber_ == 0) {
    error = "the recording holds no book";
    return false;
  }
  day_ = record::DayText(dayNumber_);
  return true;
}

bool Recording::ReadClockOffset(std::string& error) {
  // The recorder kept the smallest gap of the day's polls.
  record::SqlStatement statement;
  record::SqlStatus status =
      db_->Prepare("SELECT offset_ms FROM clock_offsets WHERE received_day = ?1", statement);
  if (status.Ok()) status = statement.Bind(receivedDay_);
  offsetMs_ = 0;  // no tick reply to go by: the clocks are taken to agree
  if (status.Ok()) {
    status = OneRow(statement, [&](auto& row) {
      offsetMs_ =
          static_cast<int32_t>(std::clamp<int64_t>(row.ColumnInt64(0), -kMsPerDay, kMsPerDay));
    });
  }
  if (!status.Ok()) {
    error = "not a tenlevel recording (" + status.Message() + ")";
    return false;
  }
  return true;
}

bool Recording::FindMoments(std::string& error) {
  // The first book moment is the first at which every code recorded that day has a book: the end
  // of the recorder's first round, rather than its first reply, after which the other codes have
  // no book yet for a moment. A book is stored only when it changed: the day runs on to the end of
  // its last round.
  record::SqlStatement statement;
  record::SqlStatus status = db_->Prepare(
      "SELECT max(first), max(max(last), coalesce((SELECT max(finished_ms) FROM rounds WHERE "
      "finished_day = ?1), 0)), count(*) FROM (SELECT min(received_ms) AS first, "
      "max(received_ms) AS last FROM book_rows WHERE received_day = ?1 GROUP BY code)",
      statement);
  if (status.Ok()) status = statement.Bind(receivedDay_);
  int64_t first = 0;
  int64_t last = 0;
  int64_t codes = 0;
  if (status.Ok()) {
    status = OneRow(statement, [&](auto& row) {
      first = row.ColumnInt64(0);
      last = row.ColumnInt64(1);
      codes = row.ColumnInt64(2);
    });
  }
  if (!status.Ok()) {
    error = "not a tenlevel recording (" + status.Message() + ")";
    return false;
  }
  if (codes == 0) {
    error = "no book recorded on " + day_;
    return false;
  }
  firstBookMomentMs_ = ClampToDay(first - offsetMs_);
  lastMomentMs_ = ClampToDay(last - offsetMs_);
  return true;
}

bool Recording::FindFirstTrade(std::string& error) {
  // The trades carry the market's clock already. A time that is no time of day is left out, as
  // the replies leave it out.
  record::SqlStatement statement;
  record::SqlStatus status = db_->Prepare(
      "SELECT coalesce(min(time), -1) FROM trades WHERE day = ?1 AND time >= 0", statement);
  if (status.Ok()) status = statement.Bind(dayNumber_);
  int64_t first = -1;
  if (status.Ok()) status = OneRow(statement, [&](auto& row) { first = row.ColumnInt64(0); });
  if (!status.Ok()) {
    error = "not a tenlevel recording (" + status.Message() + ")";
    return false;
  }
  firstMomentMs_ =
      first >= 0 && first < kMsPerDay ? static_cast<int32_t>(first) : kOpeningAuctionClockMs;
  return true;
}

bool Recording::BookAt(std::string_view code, int32_t momentMs, std::optional<std::string>& body) {
  body.reset();
  const int64_t received = int64_t{momentMs} + offsetMs_;
  if (received < 0) return true;  // before the recorder's day began
  std::lock_guard lock(mutex_);
  record::SqlStatus status =
      bookStatement_.Bind(code, receivedDay_, std::min<int64_t>(received, kMsPerDay));
  if (status.Ok()) {
    status = OneRow(bookStatement_, [&](auto& row) {
      // The typed book, written back as it was received.
      BookFigures book = record::ColumnBookFigures(row, 0);
      book.code = code;
      body = WriteBookFigures(book);
    });
  }
  if (!status.Ok()) body.reset();
  return status.Ok();
}

bool Recording::TradesUpTo(std::string_view code, int32_t momentMs,
                           std::vector<RecordedTrade>& trades) {
  trades.clear();
  const int32_t untilMs = ClampToDay(momentMs);
  std::lock_guard lock(mutex_);
  int decimals = 2;
  record::SqlStatus status = decimalsStatement_.Bind(code);
  if (status.Ok()) {
    status = OneRow(decimalsStatement_,
                    [&](auto& row) { decimals = static_cast<int>(row.ColumnInt64(0)); });
  }
  if (status.Ok()) {
    status = tradesStatement_.Bind(code, dayNumber_, untilMs, static_cast<int64_t>(kMaxTicks));
  }
  while (status.Ok() && (status = tradesStatement_.Step()).Row()) {
    const TradeRow row{
        tradesStatement_.ColumnInt64(0), static_cast<int32_t>(tradesStatement_.ColumnInt64(1)),
        tradesStatement_.ColumnInt64(2), tradesStatement_.ColumnInt64(3),
        tradesStatement_.ColumnInt64(4), tradesStatement_.ColumnInt64(5),
        tradesStatement_.ColumnInt64(6), tradesStatement_.ColumnInt64(7)};
    // A price finer than the code's decimals would be written bent: such a trade is left out.
    if (decimals == 2 && row.price % 10 != 0) continue;
    trades.push_back(RecordedTradeOf(row, decimals));
  }
  if (!status.Ok()) {
    trades.clear();
    return false;
  }
  std::reverse(trades.begin(), trades.end());
  return true;
}

}  // namespace tenlevel
