#pragma once
// The market recording's database layout, shared by the recorder (which writes it) and the
// simulated service's replay (which reads it). One SQLite file, WAL mode. docs/RECORDING.md tells
// every table and column with its units, and the queries to start from.
//
// Schema version 3 (kSchemaSql). Prices are whole thousandths of a yuan (12.34 yuan is 12340)
// everywhere. Every time is on the market's clock (China's time, UTC+8, whatever the machine's
// zone): a time of day as ms since midnight, a day as the integer YYYYMMDD (2026-12-14 is
// 20261214), an arrival time as its day and ms (received_day, received_ms). A reply is stored typed
// only where the replay writes it back byte for byte from the typed rows (the recorder checks that
// as it stores); whatever else the service sent goes to replies, compressed, so nothing it sent is
// lost. docs/RECORDING.md tells every column with its units.
//
// meta     key/value: schema_version ("3"), program_version (the recorder's --version line),
//   service_url (without any user:password@, query or fragment: no secret is stored) and
//   time_zone ("UTC+8 (Asia/Shanghai)"), as the last recorder that opened the file wrote them.
// trades   one row per trade, stored once however many polls and pages showed it; the real-time
//   tick record's fields, every one a number:
//   code         six-digit stock code
//   day          trading day: the date of the code's quote line in the round that stored the trade,
//                else the date on the market's clock
//   time         field 2, the trade time: ms since midnight
//   field1       field 1, the trade's number in the day
//   price        field 3, the trade price: thousandths of a yuan
//   volume       field 4, shares
//   size_figure  field 5, the size figure as sent: the trade's amount in whole yuan
//   field6, field7
//                fields 6 and 7, the numbers of the buy and the sell order the trade matched
//   direction    field 8, the direction flag: 2 buy, 1 sell
//   (a paged record's fields 3 to 9 are the same; its field 1, its place in the list, is not
//   stored.) A record is a trade only when every field is a plain number written the one way it is
//   written back (record/recorded_trade.h).
//   The identity of a trade is every field it was sent with, on its day: the PRIMARY KEY, which
//   the table is ordered by (WITHOUT ROWID: the key is stored once). It is unique because field6
//   and field7 are the numbers of the buy and the sell order the trade matched, and two orders
//   match at most once (a match uses up at least one of them), so no two trades of a day share
//   them; field1, the trade's own number in the day, tells them apart as well. The day is part of
//   it because the service numbers orders and trades afresh each day. A paged record's place in
//   the list (which every new trade moves on by one) is left out, so the same trade seen in the
//   real-time reply and on any page, before or after new trades pushed it along, has one identity
//   and is stored once (INSERT OR IGNORE).
// books    a view: a code's ten-level book with every figure its reply carries, read from
//   book_rows and names. code, received_day, received_ms (when the reply arrived), quote_time (the
//   time of the code's quote line fetched in the same round, ms since midnight; NULL when none
//   came), day (the trading day its round stored the code's trades under), name (the stock's name,
//   UTF-8; the reply sends it in GBK), price_decimals (2 or 3: the decimals every price of the
//   reply was written with), the quote part's prices prev_close, field3, field4, field5 (quote
//   fields 3 to 5, counted from 0, which the service does not name), price, limit_up, limit_down;
//   the last trade, trade_price and trade_volume; and ten levels a side, best first, bidN_price,
//   bidN_volume, askN_price, askN_volume (a level the service shows empty is price 0, volume 0).
//   Volumes are as sent (lots).
// book_rows  the books as stored: a code's book when it differs from the code's previous stored
//   book (of the same day); the replay serves a book until the next one stored. The columns of
//   books without the name, and each side's levels 2 to 10 as their distance from level 1
//   (bidN_below = bid1_price - bidN_price, askN_above = askN_price - ask1_price: a byte or two
//   where a price takes three or four). Keyed and ordered by (code, received_day, received_ms),
//   WITHOUT ROWID: a code's books are one range, with no index beside them (of two books of a code
//   received in the same millisecond, the later is kept).
// names    a code's name from the book it first came with: stored with a code's first book and
//   whenever a book brings another. code, received_day, received_ms (as that book's), name.
// replies  raw replies kept as zstd frames: every reply the typed tables cannot give back byte for
//   byte (a failure text, a record that is no trade, fields beyond the eighth, a book that does not
//   read; the first of a request's retries), and every reply when recording with --keep-replies.
//   code, query ("ticks", "page" or "ten"), page (the page number, NULL for the others),
//   received_day, received_ms (as in books), body (the zstd frame of the raw GBK bytes).
// clock_offsets  per day of arrival (received_day), the smallest gap in ms seen between the
//   arrival of a real-time tick reply (or of a tick page's first page) and its newest trade: the
//   replay places the books on the market's clock by it.
// rounds   one row per poll round, written in the round's own transaction: a round is in the
//   database whole or not at all. round (a number counting up), started_day, started_ms,
//   finished_day, finished_ms (as received_day and received_ms), codes (codes whose every request
//   brought a usable reply), trades (trades the round stored), failures (requests, retries
//   included, that brought no usable reply).
//
// Schema version 2 (no book_rows: books a table of absolute prices with the name, times as text
// "YYYY-MM-DD HH:MM:SS.fff", days as text) and version 1 (no meta table: every field of a trade as
// text, every book as its raw reply, the replies uncompressed) are converted to this version by
// `tenlevel-cli record --upgrade PATH`; the replay reads them through such a conversion of a copy.

namespace tenlevel::record {

inline constexpr int kSchemaVersion = 3;

// The market's time zone, as meta names it.
inline constexpr const char* kMarketTimeZone = "UTC+8 (Asia/Shanghai)";

inline constexpr const char* kSchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS trades(
  code TEXT NOT NULL,
  day INTEGER NOT NULL,
  time INTEGER NOT NULL,
  field1 INTEGER NOT NULL,
  price INTEGER NOT NULL,
  volume INTEGER NOT NULL,
  size_figure INTEGER NOT NULL,
  field6 INTEGER NOT NULL,
  field7 INTEGER NOT NULL,
  direction INTEGER NOT NULL,
  PRIMARY KEY(code, day, time, field1, price, volume, size_figure, field6, field7, direction)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS book_rows(
  code TEXT NOT NULL,
  received_day INTEGER NOT NULL,
  received_ms INTEGER NOT NULL,
  quote_time INTEGER,
  day INTEGER NOT NULL,
  price_decimals INTEGER NOT NULL,
  prev_close INTEGER NOT NULL, field3 INTEGER NOT NULL, field4 INTEGER NOT NULL,
  field5 INTEGER NOT NULL, price INTEGER NOT NULL, limit_up INTEGER NOT NULL,
  limit_down INTEGER NOT NULL,
  trade_price INTEGER NOT NULL, trade_volume INTEGER NOT NULL,
  bid1_price INTEGER NOT NULL, bid1_volume INTEGER NOT NULL,
  bid2_below INTEGER NOT NULL, bid2_volume INTEGER NOT NULL,
  bid3_below INTEGER NOT NULL, bid3_volume INTEGER NOT NULL,
  bid4_below INTEGER NOT NULL, bid4_volume INTEGER NOT NULL,
  bid5_below INTEGER NOT NULL, bid5_volume INTEGER NOT NULL,
  bid6_below INTEGER NOT NULL, bid6_volume INTEGER NOT NULL,
  bid7_below INTEGER NOT NULL, bid7_volume INTEGER NOT NULL,
  bid8_below INTEGER NOT NULL, bid8_volume INTEGER NOT NULL,
  bid9_below INTEGER NOT NULL, bid9_volume INTEGER NOT NULL,
  bid10_below INTEGER NOT NULL, bid10_volume INTEGER NOT NULL,
  ask1_price INTEGER NOT NULL, ask1_volume INTEGER NOT NULL,
  ask2_above INTEGER NOT NULL, ask2_volume INTEGER NOT NULL,
  ask3_above INTEGER NOT NULL, ask3_volume INTEGER NOT NULL,
  ask4_above INTEGER NOT NULL, ask4_volume INTEGER NOT NULL,
  ask5_above INTEGER NOT NULL, ask5_volume INTEGER NOT NULL,
  ask6_above INTEGER NOT NULL, ask6_volume INTEGER NOT NULL,
  ask7_above INTEGER NOT NULL, ask7_volume INTEGER NOT NULL,
  ask8_above INTEGER NOT NULL, ask8_volume INTEGER NOT NULL,
  ask9_above INTEGER NOT NULL, ask9_volume INTEGER NOT NULL,
  ask10_above INTEGER NOT NULL, ask10_volume INTEGER NOT NULL,
  PRIMARY KEY(code, received_day, received_ms)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS names(
  code TEXT NOT NULL,
  received_day INTEGER NOT NULL,
  received_ms INTEGER NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY(code, received_day, received_ms)
) WITHOUT ROWID;
CREATE VIEW IF NOT EXISTS books AS SELECT
  code, received_day, received_ms, quote_time, day,
  (SELECT n.name FROM names n WHERE n.code = b.code AND
     (n.received_day, n.received_ms) <= (b.received_day, b.received_ms)
   ORDER BY n.received_day DESC, n.received_ms DESC LIMIT 1) AS name,
  price_decimals, prev_close, field3, field4, field5, price, limit_up, limit_down,
  trade_price, trade_volume,
  bid1_price, bid1_volume,
  bid1_price - bid2_below AS bid2_price, bid2_volume,
  bid1_price - bid3_below AS bid3_price, bid3_volume,
  bid1_price - bid4_below AS bid4_price, bid4_volume,
  bid1_price - bid5_below AS bid5_price, bid5_volume,
  bid1_price - bid6_below AS bid6_price, bid6_volume,
  bid1_price - bid7_below AS bid7_price, bid7_volume,
  bid1_price - bid8_below AS bid8_price, bid8_volume,
  bid1_price - bid9_below AS bid9_price, bid9_volume,
  bid1_price - bid10_below AS bid10_price, bid10_volume,
  ask1_price, ask1_volume,
  ask1_price + ask2_above AS ask2_price, ask2_volume,
  ask1_price + ask3_above AS ask3_price, ask3_volume,
  ask1_price + ask4_above AS ask4_price, ask4_volume,
  ask1_price + ask5_above AS ask5_price, ask5_volume,
  ask1_price + ask6_above AS ask6_price, ask6_volume,
  ask1_price + ask7_above AS ask7_price, ask7_volume,
  ask1_price + ask8_above AS ask8_price, ask8_volume,
  ask1_price + ask9_above AS ask9_price, ask9_volume,
  ask1_price + ask10_above AS ask10_price, ask10_volume
FROM book_rows b;
CREATE TABLE IF NOT EXISTS replies(
  code TEXT NOT NULL,
  query TEXT NOT NULL,
  page INTEGER,
  received_day INTEGER NOT NULL,
  received_ms INTEGER NOT NULL,
  body BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS clock_offsets(
  received_day INTEGER PRIMARY KEY,
  offset_ms INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS rounds(
  round INTEGER PRIMARY KEY,
  started_day INTEGER NOT NULL,
  started_ms INTEGER NOT NULL,
  finished_day INTEGER NOT NULL,
  finished_ms INTEGER NOT NULL,
  codes INTEGER NOT NULL,
  trades INTEGER NOT NULL,
  failures INTEGER NOT NULL
);
)sql";

// The books view's columns after day (and version 2's books table's), in the order of
// BookFigures (replies/book_figures.h).
inline constexpr const char* kBookFigureColumns =
    "name, price_decimals, prev_close, field3, field4, field5, price, limit_up, limit_down, "
    "trade_price, trade_volume, "
    "bid1_price, bid1_volume, bid2_price, bid2_volume, bid3_price, bid3_volume, "
    "bid4_price, bid4_volume, bid5_price, bid5_volume, bid6_price, bid6_volume, "
    "bid7_price, bid7_volume, bid8_price, bid8_volume, bid9_price, bid9_volume, "
    "bid10_price, bid10_volume, ask1_price, ask1_volume, ask2_price, ask2_volume, "
    "ask3_price, ask3_volume, ask4_price, ask4_volume, ask5_price, ask5_volume, "
    "ask6_price, ask6_volume, ask7_price, ask7_volume, ask8_price, ask8_volume, "
    "ask9_price, ask9_volume, ask10_price, ask10_volume";

// Schema version 2, as record --upgrade finds it.
inline constexpr const char* kSchemaV2Sql = R"sql(
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS trades(
  code TEXT NOT NULL,
  day TEXT NOT NULL,
  time INTEGER NOT NULL,
  field1 INTEGER NOT NULL,
  price INTEGER NOT NULL,
  volume INTEGER NOT NULL,
  size_figure INTEGER NOT NULL,
  field6 INTEGER NOT NULL,
  field7 INTEGER NOT NULL,
  direction INTEGER NOT NULL,
  PRIMARY KEY(code, day, time, field1, price, volume, size_figure, field6, field7, direction)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS books(
  code TEXT NOT NULL,
  received_at TEXT NOT NULL,
  quote_time TEXT,
  day TEXT NOT NULL,
  name TEXT NOT NULL,
  price_decimals INTEGER NOT NULL,
  prev_close INTEGER NOT NULL, field3 INTEGER NOT NULL, field4 INTEGER NOT NULL,
  field5 INTEGER NOT NULL, price INTEGER NOT NULL, limit_up INTEGER NOT NULL,
  limit_down INTEGER NOT NULL,
  trade_price INTEGER NOT NULL, trade_volume INTEGER NOT NULL,
  bid1_price INTEGER NOT NULL, bid1_volume INTEGER NOT NULL,
  bid2_price INTEGER NOT NULL, bid2_volume INTEGER NOT NULL,
  bid3_price INTEGER NOT NULL, bid3_volume INTEGER NOT NULL,
  bid4_price INTEGER NOT NULL, bid4_volume INTEGER NOT NULL,
  bid5_price INTEGER NOT NULL, bid5_volume INTEGER NOT NULL,
  bid6_price INTEGER NOT NULL, bid6_volume INTEGER NOT NULL,
  bid7_price INTEGER NOT NULL, bid7_volume INTEGER NOT NULL,
  bid8_price INTEGER NOT NULL, bid8_volume INTEGER NOT NULL,
  bid9_price INTEGER NOT NULL, bid9_volume INTEGER NOT NULL,
  bid10_price INTEGER NOT NULL, bid10_volume INTEGER NOT NULL,
  ask1_price INTEGER NOT NULL, ask1_volume INTEGER NOT NULL,
  ask2_price INTEGER NOT NULL, ask2_volume INTEGER NOT NULL,
  ask3_price INTEGER NOT NULL, ask3_volume INTEGER NOT NULL,
  ask4_price INTEGER NOT NULL, ask4_volume INTEGER NOT NULL,
  ask5_price INTEGER NOT NULL, ask5_volume INTEGER NOT NULL,
  ask6_price INTEGER NOT NULL, ask6_volume INTEGER NOT NULL,
  ask7_price INTEGER NOT NULL, ask7_volume INTEGER NOT NULL,
  ask8_price INTEGER NOT NULL, ask8_volume INTEGER NOT NULL,
  ask9_price INTEGER NOT NULL, ask9_volume INTEGER NOT NULL,
  ask10_price INTEGER NOT NULL, ask10_volume INTEGER NOT NULL,
  PRIMARY KEY(code, received_at)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS replies(
  code TEXT NOT NULL,
  query TEXT NOT NULL,
  page INTEGER,
  received_at TEXT NOT NULL,
  body BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS clock_offsets(
  received_day TEXT PRIMARY KEY,
  offset_ms INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS rounds(
  round INTEGER PRIMARY KEY,
  started_at TEXT NOT NULL,
  finished_at TEXT NOT NULL,
  codes INTEGER NOT NULL,
  trades INTEGER NOT NULL,
  failures INTEGER NOT NULL
);
)sql";

inline constexpr const char* kSchemaV1Sql = R"sql(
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
