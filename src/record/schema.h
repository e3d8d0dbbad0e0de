#pragma once
// The market recording's database layout, shared by the recorder (which writes it) and the
// simulated service's replay (which reads it). One SQLite file, WAL mode. docs/RECORDING.md tells
// every table and column with its units, and the queries to start from.
//
// Schema version 2 (kSchemaSql). Prices are whole thousandths of a yuan (12.34 yuan is 12340)
// everywhere; times of day are the market's clock (China's time, UTC+8), trade times as ms since
// midnight; days are "YYYY-MM-DD". A reply is stored typed only where the replay writes it back
// byte for byte from the typed rows (the recorder checks that as it stores); whatever else the
// service sent goes to replies, compressed, so nothing it sent is lost.
//
// meta     key/value: schema_version ("2"), program_version (the recorder's --version line),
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
// books    a code's ten-level book, stored when it differs from the code's previous stored book
//   (of the same day); the replay serves a book until the next one stored. Keyed and ordered by
//   (code, received_at), WITHOUT ROWID: a code's books are one range, with no index beside them
//   (of two books of a code received in the same millisecond, the later is kept).
//   code, received_at ("YYYY-MM-DD HH:MM:SS.fff", the market's clock), quote_time (the time of the
//   code's quote line fetched in the same round, "HH:MM:SS" as sent; NULL when none came), day (the
//   trading day its round stored the code's trades under), name (the stock's name, UTF-8; the reply
//   sends it in GBK), price_decimals (2 or 3: the decimals every price of the reply was written
//   with), the quote part's prices prev_close, field3, field4, field5 (quote fields 3 to 5, counted
//   from 0, which the service does not name), price, limit_up, limit_down; the last trade,
//   trade_price and trade_volume; and ten levels a side, best first, bidN_price, bidN_volume,
//   askN_price, askN_volume (a level the service shows empty is price 0, volume 0). Volumes are as
//   sent (lots).
// replies  raw replies kept as zstd frames: every reply the typed tables cannot give back byte for
//   byte (a failure text, a record that is no trade, fields beyond the eighth, a book that does not
//   read; the first of a request's retries), and every reply when recording with --keep-replies.
//   code, query ("ticks", "page" or "ten"), page (the page number, NULL for the others),
//   received_at (as in books), body (the zstd frame of the raw GBK bytes).
// clock_offsets  per date of arrival (received_day, "YYYY-MM-DD"), the smallest gap in ms seen
//   between the arrival of a real-time tick reply (or of a tick page's first page) and its newest
//   trade: the replay places the books on the market's clock by it.
// rounds   one row per poll round, written in the round's own transaction: a round is in the
//   database whole or not at all. round (a number counting up), started_at, finished_at (as in
//   books), codes (codes whose every request brought a usable reply), trades (trades the round
//   stored), failures (requests, retries included, that brought no usable reply).
//
// Schema version 1 (kSchemaV1Sql, no meta table) kept every field of a trade as text (its price
// the decimal text as sent, an amount in yuan as a REAL), every book as its raw reply and the raw
// replies uncompressed. The replay reads it; the recorder refuses it and converts it with
// `tenlevel-cli record --upgrade PATH`.

namespace tenlevel::record {

inline constexpr int kSchemaVersion = 2;

// The market's time zone, as meta names it.
inline constexpr const char* kMarketTimeZone = "UTC+8 (Asia/Shanghai)";

inline constexpr const char* kSchemaSql = R"sql(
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

// The books columns after day, in the order of BookFigures (replies/book_figures.h).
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
