/*
 * Turns a store URL into an HTTP base URL and a database name, then speaks SQL to that server as
 * HTTP POST requests. The SQL goes in the URL's query parameter and the data goes in the body.
 * Run, Insert and CreateDatabase all go through Send, which adds the database parameter, the login
 * headers, the time limits and a no-redirect rule. Send reuses the client's single RequestSession
 * for every call. A failure fills `error` with either the HTTP status and the server's first body
 * line, or the transfer's failure phrase.
 */
#include "record/clickhouse_client.h"

#include "web/request_core.h"
#include "web/url.h"

namespace tenlevel::record {
namespace {

constexpr std::string_view kPlainScheme = "clickhouse://";
constexpr std::string_view kTlsScheme = "clickhouses://";
constexpr std::chrono::seconds kConnectLimit{5};
// A server that sends nothing for this long is taken as lost; an insert of a round's rows or the
// read of a day keeps bytes moving well within it.
constexpr std::chrono::seconds kIdleLimit{30};
// A server's error line longer than this is cut to this many bytes and gets "..." appended.
constexpr size_t kErrorLineBytes = 300;

bool IsIdentifier(std::string_view name) {
  // Only 1 to 64 ASCII letters, digits or '_', with no leading digit, are accepted, so the name
  // can go into the URL and the SQL text without escaping.
  if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

bool IsHostAndPort(std::string_view authority) {
  if (authority.empty()) return false;
  for (char c : authority) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                         c == ']';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

bool IsClickHouseUrl(std::string_view text) {
  return text.starts_with(kPlainScheme) || text.starts_with(kTlsScheme);
}

std::optional<ClickHouseTarget> ParseClickHouseUrl(std::string_view text, std::string& error) {
  const bool tls = text.starts_with(kTlsScheme);
  if (!tls && !text.starts_with(kPlainScheme)) {
    error = "not a clickhouse:// or clickhouses:// URL";
    return std::nullopt;
  }
  const std::string_view rest = text.substr(tls ? kTlsScheme.size() : kPlainScheme.size());
  const size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  // This is checked before IsHostAndPort, which would also reject '@', so that credentials in the
  // URL get a message pointing to the settings.
  if (authority.find('@') != std::string_view::npos) {
    error =
        "a store URL holds no user or password: set record_user and record_password "
        "(TENLEVEL_RECORD_USER, TENLEVEL_RECORD_PASSWORD)";
    return std::nullopt;
  }
  if (!IsHostAndPort(authority)) {
    error = "wants clickhouse://host[:port]/database";
    return std::nullopt;
  }
  // Without a slash the database is empty and IsIdentifier rejects it.
  const std::string_view database =
      slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  if (!IsIdentifier(database)) {
    error = "wants a database name of letters, digits and _ after the host: " +
            std::string(kPlainScheme) + "host[:port]/database";
    return std::nullopt;
  }
  ClickHouseTarget target;
  // A port is the digits after the last ':' outside an IPv6 literal's brackets.
  const size_t colon = authority.rfind(':');
  // For "[::1]" the last ':' is followed by ']', so there is no port and ":8123" is appended. For
  // "[::1]:9000" or "host:9000" nothing is added.
  const bool hasPort =
      colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos;
  target.baseUrl = std::string(tls ? "https://" : "http://") + std::string(authority) +
                   (hasPort ? "" : (tls ? ":8443" : ":8123")) + "/";
  target.database = std::string(database);
  target.url = std::string(text);
  return target;
}

ClickHouseClient::ClickHouseClient(ClickHouseTarget target, ClickHouseLogin login)
    : target_(std::move(target)), login_(std::move(login)) {}

bool ClickHouseClient::Run(std::string_view sql, std::string_view body, std::string& reply,
                           std::string& error) {
  // Send needs a mutable string to swap into the request, so Run lends it a copy and the caller's
  // view is never touched.
  std::string copy(body);
  return Send(sql, copy, true, reply, error);
}

bool ClickHouseClient::Insert(std::string_view sql, std::string& rows, std::string& error) {
  std::string reply;
  return Send(sql, rows, true, reply, error);
}

bool ClickHouseClient::CreateDatabase(std::string& error) {
  // The name is an identifier (ParseClickHouseUrl checked it): it goes into the text as it is.
  std::string reply;
  std::string none;
  // This runs outside the target database, so the check works even when that database does not
  // exist yet.
  if (!Send("SELECT count() FROM system.databases WHERE name = '" + target_.database + "'", none,
            false, reply, error)) {
    return false;
  }
  // The count is "1" when the database exists; a reply of "0" leads on to the create.
  if (reply.starts_with("1")) return true;
  return Send("CREATE DATABASE IF NOT EXISTS " + target_.database, none, false, reply, error);
}

bool ClickHouseClient::Send(std::string_view sql, std::string& body, bool database,
                            std::string& reply, std::string& error) {
  HttpRequest request;
  request.url = target_.baseUrl + "?" +
                (database ? "database=" + target_.database + "&" : std::string()) +
                "query=" + PercentEncode(sql);
  request.method = "POST";
  // Lent, not copied (a round's rows are a megabyte or more), and given back below.
  request.body.swap(body);
  request.headerLines = {"Content-Type: text/tab-separated-values; charset=UTF-8"};
  if (!login_.user.empty()) {
    request.headerLines.push_back("X-ClickHouse-User: " + login_.user);
    request.headerLines.push_back("X-ClickHouse-Key: " + login_.password);
  }
  request.limits.connect = kConnectLimit;
  request.limits.idle = kIdleLimit;
  request.redirects = Redirects::kNone;
  request.session = session_.get();
  HttpReply answer = SendRequest(request);
  // The body is swapped back whatever the outcome, so Insert's caller gets the rows back even
  // after a failure.
  body.swap(request.body);
  // A transfer that succeeded with any status other than 200 still counts as a failure.
  if (answer.outcome.Succeeded() && answer.outcome.status == 200) {
    reply = std::move(answer.body);
    return true;
  }
  // A complete reply means the server answered, so its own first line explains the error;
  // otherwise the transfer itself failed.
  if (answer.complete) {
    std::string line = answer.body.substr(0, answer.body.find('\n'));
    if (line.size() > kErrorLineBytes) line = line.substr(0, kErrorLineBytes) + "...";
    error = "HTTP " + std::to_string(answer.outcome.status) + ": " + line;
  } else {
    error = WebFailurePhrase(answer.outcome);
  }
  return false;
}

}  // namespace tenlevel::record
