#include "queries/service_log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "app/text.h"

namespace tenlevel {
namespace {

std::mutex& ObserverMutex() {
  static std::mutex mutex;
  return mutex;
}

ServiceCallObserver& Observer() {
  static ServiceCallObserver observer;
  return observer;
}

// The name of the `index`-th (0-based) "&name=value" field of a body, or "".
std::string_view FieldName(std::string_view body, size_t index) {
  size_t at = 0;
  for (size_t i = 0; i <= index; ++i) {
    at = body.find('&', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  size_t end = body.find_first_of("=&", at);
  return body.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
}

std::string Duration(std::chrono::milliseconds took) {
  long long ms = took.count();
  if (ms < 1000) return IntToText(ms) + "毫秒";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(ms) / 1000.0);
  return std::string(text) + "秒";
}

std::string ClockTime(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace

std::optional<View> ViewOfServiceBody(std::string_view body) {
  std::string_view first = FieldName(body, 0);
  if (first == "two") return View::kTenLevels;
  if (first == "wt") return View::kOrderQueue;
  if (first == "da") return View::kBigOrders;
  if (first == "zb") return FieldName(body, 1) == "page" ? View::kTickPage : View::kTicks;
  return std::nullopt;
}

void SetServiceCallObserver(ServiceCallObserver observer) {
  std::lock_guard lock(ObserverMutex());
  Observer() = std::move(observer);
}

void ReportServiceCall(std::string_view body, std::chrono::system_clock::time_point started,
                       std::chrono::steady_clock::duration took, bool failed) {
  std::optional<View> view = ViewOfServiceBody(body);
  if (!view) return;
  ServiceCall call{*view, started, std::chrono::duration_cast<std::chrono::milliseconds>(took),
                   failed};
  std::lock_guard lock(ObserverMutex());
  if (Observer()) Observer()(call);
}

std::string ShownServiceUrl(std::string_view url) {
  size_t scheme = url.find("://");
  size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  size_t end = url.find_first_of("?#", hostStart);
  std::string_view rest =
      url.substr(hostStart, end == std::string_view::npos ? end : end - hostStart);
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  return std::string(url.substr(0, hostStart)) + std::string(authority) + std::string(path);
}

std::string ViewShortName(View view) {
  switch (view) {
    case View::kTenLevels:
      return "十档";
    case View::kOrderQueue:
      return "委托";
    case View::kBigOrders:
      return "大单";
    case View::kTicks:
      return "逐笔";
    case View::kTickPage:
      return "分页逐笔";
    case View::kCount:
      break;
  }
  return "";
}

std::string ServiceCallText(const ServiceCall& call) {
  std::string text = ViewShortName(call.view) + " " + ClockTime(call.started) + " ";
  if (call.failed) text += "失败 ";
  return text + "用时" + Duration(call.took);
}

std::string FailureNote(std::string_view serviceUrl) {
  return "无应答：" + ShownServiceUrl(serviceUrl);
}

}  // namespace tenlevel
