#pragma once
// What the window learns about the queries of its views: which view asked, for which code, when,
// how long it took and how it ended, with the failure in words. Nothing here carries a request
// body or the key.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "replies/ten_level_book.h"
#include "window/window_ops.h"

namespace tenlevel {

// How a query ended. kRunning marks the report sent when it starts.
enum class QueryEnd { kRunning, kShown, kFailed, kCancelled, kSuperseded };

// One query of a view. Texts are GBK.
struct QueryReport {
  View view = View::kTenLevels;
  uint64_t display = 0;  // the number of the query's display ticket
  std::string code;      // the code read from 编辑框2 when the query began
  std::string name;      // the stock's name, when the reply names it (ten levels)
  // The book a shown ten-level query showed (shared, never changed); else null.
  std::shared_ptr<const TenLevelBook> book;
  std::chrono::system_clock::time_point started{};
  std::chrono::milliseconds took{0};
  QueryEnd end = QueryEnd::kRunning;
  long status = 0;          // HTTP status of the reply; 0 when none arrived
  std::string phrase;       // why no usable reply arrived ("connection refused", "HTTP 403"), ASCII
  std::string serviceText;  // the service's own words when a reply could not be shown
  // A query that ended without showing anything left the view's earlier data on screen (a live
  // refresh keeps a list's rows until new ones replace them).
  bool dataKept = false;

  bool Failed() const { return end == QueryEnd::kFailed; }
};

using QueryObserver = std::function<void(const QueryReport&)>;

// Installs the one observer told about every query start and end (an empty function removes it).
// The observer runs on the querying thread while a lock is held: it must return quickly and must
// not call SetQueryObserver. Once this returns, the previous observer is no longer running and
// will not be called again. Thread-safe.
void SetQueryObserver(QueryObserver observer);

// Tells the observer about `report`. Thread-safe.
void ReportQuery(const QueryReport& report);

// The service's words in a reply that could not be shown: its first line, trimmed, at most 60
// bytes (never cutting a double-byte character), control bytes dropped; "" for an empty reply.
// Pure.
std::string ServiceTextOf(std::string_view reply);

// The failure in words (GBK): the service's text with the HTTP status beside it
// ("错误：代码无效（HTTP 404）"), the status or transport phrase alone ("HTTP 500", "connection
// refused"), "已取消" for a cancelled query, or "无可显示的数据" for an empty 2xx reply. Pure.
std::string FailureText(const QueryReport& report);

// The URL as the window may show it: scheme, host, port and path. A user name, password, query or
// fragment is left out, since a URL may carry credentials in them. Pure; thread-safe.
std::string ShownServiceUrl(std::string_view url);

// The view's short name in the status line (GBK): "十档", "委托", "大单", "逐笔", "分页逐笔".
std::string ViewShortName(View view);

// One status-line entry (GBK): "十档 09:31:05 用时120毫秒"; on failure "十档 09:31:05 失败：
// 错误：代码无效（HTTP 404）"; "十档 09:31:05 已取消"; while running "十档 查询中 3秒" with the
// seconds since it began at `now`. The time is local. Thread-safe.
std::string QueryStatusText(const QueryReport& report, std::chrono::system_clock::time_point now);

}  // namespace tenlevel
