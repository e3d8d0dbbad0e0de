#pragma once
// The market recording's database layout, shared by the recorder (which writes it) and the
// simulated service's replay (which reads it). One SQLite file, WAL mode.
//
// trades   one row per trade, stored once however many polls and pages showed it.
//   code         six-digit stock code
//   day          trading day, YYYY-MM-DD: the date of the code's quote line in the round that
//                stored the trade, else the date on the market's clock (China's time, UTC+8)
//   time         trade time as sent, HH:MM:SS.fff
//   price        trade price, the decimal text exactly as sent
//   volume       shares, integer
//   amount       price x volume in yuan
//   size_figure  the size figure as sent, integer
//   direction    the direction flag exactly as sent ("2" = buy)
//   field1, field6, field7
//                the real-time record's other fields, as sent (a paged record's fields 2, 7, 8)
//   The identity of a trade is every field it was sent with, on its day: see the UNIQUE key. It is
//   unique because field6 and field7 are the numbers of the buy and the sell order the trade
//   matched, and two orders match at most once (a match uses up at least one of them), so no two
//   trades of a day share them; field1, the trade's own number in the day, tells them apart as
//   well. The day is part of it because the service numbers orders and trades afresh each day. A
//   paged record's first field (its place in the list, which every new trade moves on by one) is
//   left out, so the same trade seen in the real-time reply and on any page, before or after new
//   trades pushed it along, has one identity and is stored once (INSERT OR IGNORE).
// books    every ten-level book the recorder received (a ten-level reply that is no book, such as
//   a failure text, goes to replies instead).
//   code, received_at ("YYYY-MM-DD HH:MM:SS.fff", the market's clock, UTC+8), body (the raw
//   reply, GBK bytes), quote_time (the time of the code's quote line fetched in the same round,
//   HH:MM:SS as sent; NULL when none came), day (the trading day the round stored the code's
//   trades under, as in trades; NULL in a book recorded before the column was added)
// replies  every raw reply the recorder used, so that nothing the service sent is lost.
//   code, query ("ticks", "page" or "ten"), page (the page number, NULL for the others),
//   received_at (as in books), body (raw GBK bytes). A real-time tick reply whose every record is
//   a trade already stored adds nothing and is not kept; a reply that stored a trade, or held
//   anything the trades table cannot hold (a failure text, the first of a request's retries; a
//   record that is no trade; fields beyond the eighth), is.
// rounds   one row per poll round, written in the round's own transaction: a round is in the
//   database whole or not at all. round (a number counting up), started_at, finished_at (as in
//   books), codes (codes whose every request brought a usable reply), trades (trades the round
//   stored), failures (requests, retries included, that brought no usable reply).

namespace tenlevel::record {

inline constexpr const char* kSchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS trades(
  code TEXT NOT NULL,
  day TEXT NOT NULL,
  time TEXT NOT NULL,
  price TEXT NOT NULL,
  volume INTEGER NOT NULL,
  amount REAL NOT NULL,
  size_figure INTEGER NOT NULL,
  direction TEXT NOT NULL,
  field1 TEXT NOT NULL,
  field6 TEXT NOT NULL,
  field7 TEXT NOT NULL,
  UNIQUE(code, day, time, field1, price, volume, size_figure, field6, field7, direction)
);
CREATE TABLE IF NOT EXISTS books(
  code TEXT NOT NULL,
  received_at TEXT NOT NULL,
  body BLOB NOT NULL,
  quote_time TEXT,
  day TEXT
);
CREATE INDEX IF NOT EXISTS books_by_code_time ON books(code, received_at);
CREATE TABLE IF NOT EXISTS replies(
  code TEXT NOT NULL,
  query TEXT NOT NULL,
  page INTEGER,
  received_at TEXT NOT NULL,
  body BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS rounds(
  round INTEGER PRIMARY KEY,
  started_at TEXT NOT NULL,
  finished_at TEXT NOT NULL,
  codes INTEGER NOT NULL,
  trades INTEGER NOT NULL,
  failures INTEGER NOT NULL
);
)sql";

}  // namespace tenlevel::record
