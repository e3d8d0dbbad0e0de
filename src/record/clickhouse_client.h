#pragma once
// The ClickHouse store's server: "clickhouse://host[:port]/database" (HTTP, port 8123 by default)
// or "clickhouses://host[:port]/database" (https, port 8443), spoken to over ClickHouse's HTTP
// interface with the program's own request core (web/request_core.h): certificates verified
// (the CA setting applies), no redirect followed, so the credentials reach that server only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "web/request_session.h"

namespace tenlevel::record {

// True when `text` names a ClickHouse store rather than a SQLite file. Pure.
bool IsClickHouseUrl(std::string_view text);

// A parsed store URL.
struct ClickHouseTarget {
  std::string baseUrl;   // "http://host:port/" or "https://host:port/"
  std::string database;  // letters, digits and '_', not starting with a digit
  std::string url;       // the URL as the user gave it (it holds no credentials)
};

// The target of `text`; nullopt with `error` set when it is no store URL of the forms above, names
// no database, names a database of other characters, or holds user:password@ (credentials come
// from the settings record_user and record_password, never from a URL). Pure.
std::optional<ClickHouseTarget> ParseClickHouseUrl(std::string_view text, std::string& error);

// The user and password sent with every request (X-ClickHouse-User, X-ClickHouse-Key); an empty
// user sends neither and the server's default user applies. Never printed, logged or stored.
struct ClickHouseLogin {
  std::string user;
  std::string password;
};

// One connection's worth of requests to a store. Not thread-safe: one caller at a time.
class ClickHouseClient {
 public:
  ClickHouseClient(ClickHouseTarget target, ClickHouseLogin login);

  // Runs `sql` (sent in the URL's query parameter, the target's database in force) with `body`
  // as its data (an INSERT's rows). True with the reply's body in `reply` on HTTP 200; false with
  // `error` set (the transfer's failure, or "HTTP <status>: <the server's first line>") otherwise.
  // `sql` must be the program's own text: values that are not numbers go in the body, escaped
  // (tab_separated.h), or are checked to be plain before they are put in it.
  bool Run(std::string_view sql, std::string_view body, std::string& reply, std::string& error);

  // Runs `sql` with `rows` as its body, as Run does (the reply dropped): the rows are lent to the
  // transfer rather than copied, and are as they were when it returns.
  bool Insert(std::string_view sql, std::string& rows, std::string& error);

  // Makes the target's database when the server has none of that name (asked of system.databases
  // first, so that a user allowed only into an existing database needs no right to create one).
  // True when it exists afterwards; false with `error` set as Run sets it.
  bool CreateDatabase(std::string& error);

  const ClickHouseTarget& Target() const { return target_; }

 private:
  // Run, in the target's database or, with `database` false, in none (the server's default);
  // `body` is lent to the request.
  bool Send(std::string_view sql, std::string& body, bool database, std::string& reply,
            std::string& error);

  ClickHouseTarget target_;
  ClickHouseLogin login_;
  std::unique_ptr<RequestSession> session_ = std::make_unique<RequestSession>();
};

}  // namespace tenlevel::record
