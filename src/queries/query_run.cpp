/*
 * Wraps one query of a view. The constructor takes a display ticket and reports kRunning, Post
 * keeps the reply, and Finish classifies the end and reports again. Both reports come from the
 * same report_ object, so the view, display number, code and start time set at the start carry
 * into the final report.
 */
#include "queries/query_run.h"

#include "runtime/worker_context.h"
#include "web/web_outcome.h"

namespace tenlevel {

QueryRun::QueryRun(WindowOps& window, View view)
    : window_(window),
      ticket_(window.BeginDisplay(view)),
      clock_(std::chrono::steady_clock::now()) {
  report_.view = view;
  report_.display = ticket_.number;
  report_.started = std::chrono::system_clock::now();
  report_.code = window.GetControlText(Control::编辑框2);
  ReportQuery(report_);
}

const std::string& QueryRun::Post(const Settings& settings, const FormFields& fields) {
  reply_ = PostToService(settings, ServiceBody(fields, settings.accessKey));
  return reply_.text;
}

const std::string* QueryRun::PostIntoList(const Settings& settings, const FormFields& fields,
                                          Control list, ListFill fill) {
  // With kRowByRow the list is cleared before the blocking request. A false ApplyDisplay means a
  // newer display began, so the request is not sent at all.
  if (fill == ListFill::kRowByRow &&
      !window_.ApplyDisplay(ticket_, [list](WindowOps& w) { w.ListClear(list); })) {
    return nullptr;
  }
  const std::string& reply = Post(settings, fields);
  if (!window_.ApplyDisplay(ticket_,
                            [&](WindowOps& w) { w.SetControlText(Control::编辑框1, reply); })) {
    return nullptr;
  }
  return &reply;
}

QueryReport QueryRun::Finish(bool shown, std::string name,
                             std::shared_ptr<const TenLevelBook> book) {
  report_.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - clock_);
  report_.status = reply_.outcome.status;
  // The checks run in order: a stop wins over a newer display, which wins over a failure, so a
  // stopped query that was also superseded reports cancelled.
  if (StopRequested()) {
    report_.end = QueryEnd::kCancelled;
  } else if (!window_.IsCurrent(ticket_)) {
    report_.end = QueryEnd::kSuperseded;
  } else if (!reply_.outcome.Succeeded() || !shown) {
    report_.end = QueryEnd::kFailed;
    report_.phrase = WebFailurePhrase(reply_.outcome);
    report_.serviceText = ServiceTextOf(reply_.text);
  } else {
    report_.end = QueryEnd::kShown;
    report_.name = std::move(name);
    report_.book = std::move(book);
  }
  ReportQuery(report_);
  return report_;
}

}  // namespace tenlevel
