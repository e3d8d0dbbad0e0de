#include "sim/recording.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <span>

#include "record/book_rows.h"
#include "record/schema.h"
#include "replies/book_figures.h"
#include "replies/tick_replies.h"
#include "sim/market.h"
#include "sim/replies.h"

namespace tenlevel {
namespace {

constexpr int32_t kMsPerDay = 24 * 3600 * 1000;
constexpr int kBusyWaitMs = 2000;
// The tick replies read to find the clock offset: enough polls to meet a trade just before one.
constexpr int kOffsetSamples = 500;

// Every column the replay reads, by schema version; a file without them is not a recording.
constexpr const char* kLayoutChecksV1[] = {
    "SELECT code, day, time, price, volume, amount, size_figure, direction, field1, field6, field7 "
    "FROM trades LIMIT 0",
    "SELECT code, received_at, body FROM books LIMIT 0",
    "SELECT code, query, page, received_at, body FROM replies LIMIT 0",
};
constexpr const char* kLayoutChecksV2[] = {
    "SELECT code, day, time, field1, price, volume, size_figure, field6, field7, direction "
    "FROM trades LIMIT 0",
    "SELECT code, received_at, day, price_decimals FROM books LIMIT 0",
    "SELECT received_day, offset_ms FROM clock_offsets LIMIT 0",
};

// The newest trades kept per request, as many as the live market keeps.
// The same in both versions: version 1 holds the time as "HH:MM:SS.fff", version 2 in ms.
constexpr const char* kTradesSql =
    "SELECT field1, time, price, volume, size_figure, field6, field7, direction FROM trades "
    "WHERE code = ?1 AND day = ?2 AND time <= ?3 ORDER BY time DESC, field1 DESC LIMIT ?4";
constexpr const char* kBookSqlV1 =
    "SELECT body FROM books WHERE code = ?1 AND received_at >= ?2 AND received_at <= ?3 "
    "ORDER BY received_at DESC LIMIT 1";
// The decimals of the code's prices: those of its latest book.
constexpr const char* kDecimalsSql =
    "SELECT price_decimals FROM books WHERE code = ?1 ORDER BY received_at DESC LIMIT 1";

std::string BookSqlV2() {
  return std::string("SELECT ") + record::kBookFigureColumns +
         " FROM books WHERE code = ?1 AND received_at >= ?2 AND received_at <= ?3 "
         "ORDER BY received_at DESC LIMIT 1";
}

// The upper bound of the day's received_at texts: after every time of `day`, before the next day.
std::string DayEnd(std::string_view day) { return std::string(day) + "~"; }

// received_at ("YYYY-MM-DD HH:MM:SS.fff") as ms since midnight.
std::optional<int32_t> ReceivedClock(std::string_view receivedAt) {
  if (receivedAt.size() < 11 || receivedAt[10] != ' ') return std::nullopt;
  return ParseDayClock(receivedAt.substr(11));
}

// The time of the newest trade of a real-time tick reply ("ticks": the second field of its first
// record) or of a tick page's first page ("page": the third, after the header and the record's
// place). `body` may be the reply's first bytes only.
std::optional<int32_t> NewestTradeClock(std::string_view query, std::string_view body) {
  const bool ticks = query == "ticks";
  // Cut as the tick readers cut; the first bytes need not hold a whole record.
  const TickRecords records = TickRecords::Cut(body, ticks ? ',' : '/');
  const size_t field = ticks ? 1 : 2;
  // The field must be followed by another: a field cut off by the prefix is no whole time.
  if (records.Empty() || records.Fields(0).size() <= field + 1) return std::nullopt;
  return ParseDayClock(records.Fields(0)[field]);
}

int32_t ClampToDay(int64_t ms) {
  return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, kMsPerDay - 1));
}

bool ParseDigits(std::string_view text, int& value) {
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return !text.empty();
}

}  // namespace

std::optional<int32_t> ParseDayClock(std::string_view text) {
  if (text.size() != 8 && text.size() != 12) return std::nullopt;
  if (text[2] != ':' || text[5] != ':' || (text.size() == 12 && text[8] != '.')) {
    return std::nullopt;
  }
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int millis = 0;
  if (!ParseDigits(text.substr(0, 2), hours) || !ParseDigits(text.substr(3, 2), minutes) ||
      !ParseDigits(text.substr(6, 2), seconds) ||
      (text.size() == 12 && !ParseDigits(text.substr(9, 3), millis))) {
    return std::nullopt;
  }
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

bool IsDayText(std::string_view text) {
  int year = 0;
  int month = 0;
  int day = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !ParseDigits(text.substr(0, 4), year) || !ParseDigits(text.substr(5, 2), month) ||
      !ParseDigits(text.substr(8, 2), day)) {
    return false;
  }
  // A day of the calendar: the month's own length, leap years included.
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  return date.ok();
}

std::unique_ptr<Recording> Recording::Open(const std::string& path, std::string_view day,
                                           std::string& error) {
  std::unique_ptr<Recording> recording(new Recording());
  // Read-only, and never created: a mistyped path must not leave an empty database behind.
  record::SqlStatus status;
  recording->db_ = record::SqlDatabase::Open(path, record::SqlAccess::kReadOnly, status);
  if (recording->db_) status = recording->db_->SetBusyTimeout(kBusyWaitMs);
  if (!status.Ok()) {
    error = "cannot open " + path + " (" + status.Message() + ")";
    return nullptr;
  }
  std::string cause;
  if (!recording->Prepare(cause)) {
    error = path + " is not a tenlevel recording (" + cause + ")";
    return nullptr;
  }
  if (!recording->ChooseDay(day, cause) || !recording->FindClockOffset(cause) ||
      !recording->FindMoments(cause) || !recording->FindFirstTrade(cause)) {
    error = path + ": " + cause;
    return nullptr;
  }
  return recording;
}

bool Recording::Prepare(std::string& error) {
  record::SqlStatement probe;
  version_ = db_->Prepare("SELECT value FROM meta LIMIT 0", probe).Ok() ? 2 : 1;
  const auto checks = version_ == 2 ? std::span<const char* const>(kLayoutChecksV2)
                                    : std::span<const char* const>(kLayoutChecksV1);
  for (const char* check : checks) {
    record::SqlStatement statement;
    if (const record::SqlStatus status = db_->Prepare(check, statement); !status.Ok()) {
      error = status.Message();
      return false;
    }
  }
  const std::string bookSql = version_ == 2 ? BookSqlV2() : kBookSqlV1;
  std::vector<std::pair<std::string_view, record::SqlStatement*>> statements = {
      {bookSql, &bookStatement_}, {kTradesSql, &tradesStatement_}};
  if (version_ == 2) statements.emplace_back(kDecimalsSql, &decimalsStatement_);
  for (const auto& [sql, statement] : statements) {
    if (const record::SqlStatus status = db_->Prepare(sql, *statement); !status.Ok()) {
      error = status.Message();
      return false;
    }
  }
  return true;
}

bool Recording::ChooseDay(std::string_view day, std::string& error) {
  // A book names the trading day it was recorded for; one recorded before books did is taken for
  // the day it arrived on.
  record::SqlStatement probe;
  const bool bookDays = db_->Prepare("SELECT day FROM books LIMIT 0", probe).Ok();
  const std::string bookDay =
      bookDays ? "coalesce(day, substr(received_at, 1, 10))" : "substr(received_at, 1, 10)";
  record::SqlStatus status;
  if (!day.empty()) {
    day_ = day;
  } else {
    record::SqlStatement statement;
    status = db_->Prepare("SELECT max(" + bookDay + ") FROM books", statement);
    if (status.Ok()) status = statement.Step();
    if (status.Row()) {  // an aggregate: always one row
      day_ = statement.ColumnText(0);
      status = statement.Reset();
    }
  }
  // The date the day's books arrived on, by the recorder's clock (the market's clock; a
  // simulated market's day may carry another date).
  if (status.Ok() && !day_.empty()) {
    record::SqlStatement statement;
    status = db_->Prepare(
        "SELECT substr(min(received_at), 1, 10) FROM books WHERE " + bookDay + " = ?1", statement);
    if (status.Ok()) status = statement.Bind(day_);
    if (status.Ok()) status = statement.Step();
    if (status.Row()) {
      receivedDay_ = statement.ColumnText(0);
      status = statement.Reset();
    }
    if (receivedDay_.empty()) receivedDay_ = day_;
  }
  if (!status.Ok()) {
    error = "not a tenlevel recording (" + status.Message() + ")";
    return false;
  }
  if (day_.empty()) {
    error = "the recording holds no book";
    return false;
  }
  if (!IsDayText(day_)) {
    error = "not a tenlevel recording (a book's arrival time is not a date)";
    return false;
  }
  return true;
}

bool Recording::FindClockOffset(std::string& error) {
  if (version_ == 2) return ReadClockOffset(error);
  record::SqlStatement statement;
  record::SqlStatus status = db_->Prepare(
      "SELECT received_at, query, substr(body, 1, 80) FROM replies "
      "WHERE (query = 'ticks' OR (query = 'page' AND page = 1)) "
      "AND received_at >= ?1 AND received_at < ?2 LIMIT ?3",
      statement);
  if (status.Ok()) status = statement.Bind(receivedDay_, DayEnd(receivedDay_), kOffsetSamples);
  int64_t smallest = std::numeric_limits<int64_t>::max();
  while (status.Ok() && (status = statement.Step()).Row()) {
    const std::optional<int32_t> received = ReceivedClock(statement.ColumnText(0));
    const std::optional<int32_t> traded =
        NewestTradeClock(statement.ColumnText(1), statement.ColumnText(2));
    if (received && traded) smallest = std::min<int64_t>(smallest, int64_t{*received} - *traded);
  }
  if (!status.Ok()) {
    error = "not a tenlevel recording (" + status.Message() + ")";
    return false;
  }
  // No tick reply to go by: the clocks are taken to agree, as they do against the real service.
  offsetMs_ = smallest == std::numeric_limits<int64_t>::max() ? 0 : static_cast<int32_t>(smallest);
  return true;
}

bool Recording::ReadClockOffset(std::string& error) {
  // The recorder kept the smallest gap of the day's polls.
  record::SqlStatement statement;
  record::SqlStatus status =
      db_->Prepare("SELECT offset_ms FROM clock_offsets WHERE received_day = ?1", statement);
  if (status.Ok()) status = statement.Bind(receivedDay_);
  if (status.Ok()) status = statement.Step();
  offsetMs_ = 0;  // no tick reply to go by: the clocks are taken to agree
  if (status.Row()) {
    offsetMs_ =
        static_cast<int32_t>(std::clamp<int64_t>(statement.ColumnInt64(0), -kMsPerDay, kMsPerDay));
    status = statement.Reset();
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
  // no book yet for a moment.
  record::SqlStatement statement;
  record::SqlStatus status = db_->Prepare(
      "SELECT max(first), max(last) FROM (SELECT min(received_at) AS first, "
      "max(received_at) AS last FROM books WHERE received_at >= ?1 AND "
      "received_at < ?2 GROUP BY code)",
      statement);
  if (status.Ok()) status = statement.Bind(receivedDay_, DayEnd(receivedDay_));
  if (status.Ok()) status = statement.Step();
  std::optional<int32_t> first;
  std::optional<int32_t> last;
  if (status.Row()) {
    first = ReceivedClock(statement.ColumnText(0));
    last = ReceivedClock(statement.ColumnText(1));
    status = statement.Reset();
  }
  if (!status.Ok()) {
    error = "not a tenlevel recording (" + status.Message() + ")";
    return false;
  }
  // Version 2 stores a book only when it changed: the day runs on to the end of its last round.
  if (status.Ok() && version_ == 2 && last) {
    record::SqlStatement rounds;
    status = db_->Prepare(
        "SELECT max(finished_at) FROM rounds WHERE finished_at >= ?1 AND finished_at < ?2", rounds);
    if (status.Ok()) status = rounds.Bind(receivedDay_, DayEnd(receivedDay_));
    if (status.Ok()) status = rounds.Step();
    if (status.Row()) {
      last = std::max(*last, ReceivedClock(rounds.ColumnText(0)).value_or(*last));
      status = rounds.Reset();
    }
    if (!status.Ok()) {
      error = "not a tenlevel recording (" + status.Message() + ")";
      return false;
    }
  }
  if (!first || !last) {
    error = "no book recorded on " + day_;
    return false;
  }
  firstBookMomentMs_ = ClampToDay(int64_t{*first} - offsetMs_);
  lastMomentMs_ = ClampToDay(int64_t{*last} - offsetMs_);
  return true;
}

bool Recording::FindFirstTrade(std::string& error) {
  // The trades carry the market's clock already. A time that is no time of day is left out, as
  // the replies leave it out. Version 1 keeps a time as its text, version 2 as ms since midnight.
  record::SqlStatement statement;
  record::SqlStatus status = db_->Prepare(
      version_ == 2 ? "SELECT coalesce(min(time), -1) FROM trades WHERE day = ?1 AND time >= 0"
                    : "SELECT min(time) FROM trades WHERE day = ?1 AND time >= '00:00:00'",
      statement);
  if (status.Ok()) status = statement.Bind(day_);
  if (status.Ok()) status = statement.Step();
  std::optional<int32_t> first;
  if (status.Row()) {  // an aggregate: always one row
    if (version_ == 2) {
      const int64_t ms = statement.ColumnInt64(0);
      if (ms >= 0 && ms < kMsPerDay) first = static_cast<int32_t>(ms);
    } else {
      first = ParseDayClock(statement.ColumnText(0));
    }
    status = statement.Reset();
  }
  if (!status.Ok()) {
    error = "not a tenlevel recording (" + status.Message() + ")";
    return false;
  }
  firstMomentMs_ = first.value_or(kOpeningAuctionClockMs);
  return true;
}

bool Recording::BookAt(std::string_view code, int32_t momentMs, std::optional<std::string>& body) {
  body.reset();
  const int64_t received = int64_t{momentMs} + offsetMs_;
  if (received < 0) return true;  // before the recorder's day began
  const std::string until =
      received >= kMsPerDay ? receivedDay_ + " 24"
                            : receivedDay_ + " " + DayClock(static_cast<int32_t>(received), true);
  std::lock_guard lock(mutex_);
  record::SqlStatus status = bookStatement_.Bind(code, receivedDay_, until);
  if (status.Ok()) status = bookStatement_.Step();
  if (status.Row()) {
    if (version_ == 2) {
      // The typed book, written back as it was received.
      BookFigures book = record::ColumnBookFigures(bookStatement_, 0);
      book.code = code;
      body = WriteBookFigures(book);
    } else {
      body = bookStatement_.ColumnText(0);
    }
    status = bookStatement_.Reset();  // LIMIT 1: the read ends with its row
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
  record::SqlStatus status;
  if (version_ == 2) {
    status = decimalsStatement_.Bind(code);
    if (status.Ok()) status = decimalsStatement_.Step();
    if (status.Row()) {
      decimals = static_cast<int>(decimalsStatement_.ColumnInt64(0));
      status = decimalsStatement_.Reset();
    }
    if (status.Ok()) {
      status = tradesStatement_.Bind(code, day_, untilMs, static_cast<int64_t>(kMaxTicks));
    }
  } else {
    status =
        tradesStatement_.Bind(code, day_, DayClock(untilMs, true), static_cast<int64_t>(kMaxTicks));
  }
  while (status.Ok() && (status = tradesStatement_.Step()).Row()) {
    if (version_ == 2) {
      const TradeRow row{
          tradesStatement_.ColumnInt64(0), static_cast<int32_t>(tradesStatement_.ColumnInt64(1)),
          tradesStatement_.ColumnInt64(2), tradesStatement_.ColumnInt64(3),
          tradesStatement_.ColumnInt64(4), tradesStatement_.ColumnInt64(5),
          tradesStatement_.ColumnInt64(6), tradesStatement_.ColumnInt64(7)};
      trades.push_back(RecordedTradeOf(row, decimals));
      continue;
    }
    RecordedTrade& trade = trades.emplace_back();
    trade.field1 = tradesStatement_.ColumnText(0);
    trade.time = tradesStatement_.ColumnText(1);
    trade.price = tradesStatement_.ColumnText(2);
    trade.volume = tradesStatement_.ColumnInt64(3);
    trade.sizeFigure = tradesStatement_.ColumnInt64(4);
    trade.field6 = tradesStatement_.ColumnText(5);
    trade.field7 = tradesStatement_.ColumnText(6);
    trade.direction = tradesStatement_.ColumnText(7);
  }
  if (!status.Ok()) {
    trades.clear();
    return false;
  }
  std::reverse(trades.begin(), trades.end());
  return true;
}

}  // namespace tenlevel
