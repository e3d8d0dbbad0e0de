#pragma once
// What the window's status line learns about data-service requests: which view asked, when, how
// long the request took and whether it failed. Nothing here carries a request body or the key.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/window_ops.h"

namespace tenlevel {

// One finished data-service request.
struct ServiceCall {
  View view = View::kTenLevels;
  std::chrono::system_clock::time_point started{};
  std::chrono::milliseconds took{0};
  bool failed = false;  // no reply text arrived
};

// The view a service body asks for, by its field names: "two" the ten levels, "wt" the order
// queue, "da" the big orders, "zb" followed by "page" the tick page, "zb" alone the ticks. nullopt
// for any other body. Pure; thread-safe.
std::optional<View> ViewOfServiceBody(std::string_view body);

using ServiceCallObserver = std::function<void(const ServiceCall&)>;

// Installs the one observer told about every finished request of a known view (an empty function
// removes it). The observer runs on the requesting thread while a lock is held: it must return
// quickly and must not call SetServiceCallObserver. Once this returns, the previous observer is
// no longer running and will not be called again. Thread-safe.
void SetServiceCallObserver(ServiceCallObserver observer);

// Tells the observer about a request with `body` that began at `started` and took `took`.
// Thread-safe; does nothing for bodies of no known view.
void ReportServiceCall(std::string_view body, std::chrono::system_clock::time_point started,
                       std::chrono::steady_clock::duration took, bool failed);

// The URL as the window may show it: scheme, host, port and path. A user name, password, query or
// fragment is left out, since a URL may carry credentials in them. Pure; thread-safe.
std::string ShownServiceUrl(std::string_view url);

// The view's short name in the status line (GBK): "十档", "委托", "大单", "逐笔", "分页逐笔".
std::string ViewShortName(View view);

// One status-line entry (GBK): "十档 09:31:05 用时120毫秒", or on failure "十档 09:31:05 失败 用时
// 2.50秒". The time is local. Thread-safe.
std::string ServiceCallText(const ServiceCall& call);

// What ends the status line while an entry shows a failure (GBK): "无应答：" and the shown URL.
std::string FailureNote(std::string_view serviceUrl);

}  // namespace tenlevel
