/*
 * Holds the process-wide query observer and formats texts from query reports. ReportQuery calls
 * the observer under the same mutex that SetQueryObserver takes, so the observer is never replaced
 * mid-call and calls from different workers never overlap. ServiceTextOf cuts a short readable
 * snippet from a reply, and FailureText picks the words for a failure. QueryStatusText composes
 * the status line from these texts. ShownServiceUrl drops userinfo, query and fragment from a URL.
 */
#include "queries/service_log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "text/text.h"
#include "web/url.h"

namespace tenlevel {
namespace {

// Function-local statics are initialised on first use, and since C++11 that initialisation is
// thread-safe.
std::mutex& ObserverMutex() {
  static std::mutex mutex;
  return mutex;
}

QueryObserver& Observer() {
  static QueryObserver observer;
  return observer;
}

std::string Duration(std::chrono::milliseconds took) {
  long long ms = took.count();
  if (ms < 1000) return IntToText(ms) + "毫秒";
  // Whole hundredths, written without printf: the window's process runs in the user's locale.
  const long long hundredths = (ms + 5) / 10;
  std::string fraction = IntToText(hundredths % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return IntToText(hundredths / 100) + "." + fraction + "秒";
}

std::string ClockTime(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // localtime_r fills the caller's struct instead of a shared buffer, so concurrent reports do not
  // clash.
  localtime_r(&seconds, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace

void SetQueryObserver(QueryObserver observer) {
  std::lock_guard lock(ObserverMutex());
  Observer() = std::move(observer);
}

void ReportQuery(const QueryReport& report) {
  std::lock_guard lock(ObserverMutex());
  if (Observer()) Observer()(report);
}

std::string ServiceTextOf(std::string_view reply) {
  constexpr size_t kMaxBytes = 60;
  std::string text;
  size_t pos = 0;
  while (pos < reply.size() && text.size() < kMaxBytes) {
    unsigned char c = static_cast<unsigned char>(reply[pos]);
    if (c == '\r' || c == '\n') {
      // Leading blank lines are skipped; once a line holds non-blank text, its line break ends the
      // snippet.
      if (!Trim(text).empty()) break;  // the first line that says something
      ++pos;
      continue;
    }
    size_t width = CharLength(reply, pos);
    // A character that would pass 60 bytes ends the snippet, so no multi-byte character is ever
    // split. Two-byte characters are kept, and of single bytes only printable ASCII is kept.
    if (text.size() + width > kMaxBytes) break;
    if (width == 2 || (c >= 0x20 && c < 0x7F)) text.append(reply.substr(pos, width));
    pos += width;
  }
  return Trim(text);
}

std::string FailureText(const QueryReport& report) {
  if (report.end == QueryEnd::kCancelled) return "已取消";
  if (!report.serviceText.empty()) {
    // A 2xx or 0 status adds nothing; any other status is appended, as in "…（HTTP 503）".
    bool plainStatus = report.status >= 200 && report.status < 300;
    if (plainStatus || report.status == 0) return report.serviceText;
    return report.serviceText + "（HTTP " + IntToText(report.status) + "）";
  }
  if (!report.phrase.empty()) return report.phrase;
  return "无可显示的数据";
}

std::string ShownServiceUrl(std::string_view url) {
  std::string shown = WithoutUserinfo(url);
  const size_t scheme = shown.find("://");
  const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  shown.resize(std::min(shown.find_first_of("?#", hostStart), shown.size()));
  return shown;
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

std::string QueryStatusText(const QueryReport& report, std::chrono::system_clock::time_point now) {
  std::string text = ViewShortName(report.view) + " ";
  switch (report.end) {
    case QueryEnd::kRunning: {
      auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - report.started);
      // The count is clamped at 0 in case the system clock is now earlier than the start.
      return text + "查询中 " + IntToText(std::max<long long>(0, seconds.count())) + "秒";
    }
    case QueryEnd::kFailed:
      return text + ClockTime(report.started) + " 失败：" + FailureText(report);
    case QueryEnd::kCancelled:
      return text + ClockTime(report.started) + " 已取消";
    case QueryEnd::kShown:
    case QueryEnd::kSuperseded:
      break;
  }
  // Shown and superseded queries both end with the start time and the duration.
  return text + ClockTime(report.started) + " 用时" + Duration(report.took);
}

}  // namespace tenlevel
