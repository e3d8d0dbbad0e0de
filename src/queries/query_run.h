#pragma once
// One query of a view from its start to its end: the display ticket, the code it asks for, the
// reply and its outcome, and the report that the window's status strip and the terminal read.

#include <chrono>
#include <memory>
#include <string>

#include "queries/service_log.h"
#include "queries/service_request.h"
#include "settings/settings.h"
#include "window/window_ops.h"

namespace tenlevel {

class QueryRun {
 public:
  // Begins a display of `view` (superseding any earlier one), reads the code from 编辑框2 and
  // reports the start (QueryEnd::kRunning). Call on the querying worker.
  QueryRun(WindowOps& window, View view);

  const DisplayTicket& Ticket() const { return ticket_; }
  // The code the query asks for (GBK), as 编辑框2 held it when the query began.
  const std::string& Code() const { return report_.code; }

  // POSTs `fields` and the access key to the service and keeps the reply and its outcome.
  // Returns the reply text ("" when none arrived). Blocking.
  const std::string& Post(const Settings& settings, const FormFields& fields);

  // Post for a list view: the raw reply goes into 编辑框1 once it arrives. With `fill` kRowByRow
  // `list` is emptied before the request, so it stays empty while the request runs; with kWhole
  // it keeps its rows (the fill replaces them). Null, with nothing more shown, when a newer
  // display of the view began before either step. Blocking.
  const std::string* PostIntoList(const Settings& settings, const FormFields& fields, Control list,
                                  ListFill fill = ListFill::kRowByRow);

  // The query leaves the view's earlier data on screen (a refresh that showed nothing new); the
  // report says so, so that the pane's tag keeps naming that data.
  void KeptEarlierData() { report_.dataKept = true; }

  // Ends the query and reports how it ended: cancelled when the worker was asked to stop,
  // superseded when a newer display of the view began, failed when no 2xx reply arrived or the
  // view found nothing to show in it (`shown` false), else shown. `name` is the stock name the
  // reply gave, if any; `book` the ten-level book shown, for those who draw from it. Returns the
  // final report. Call once.
  QueryReport Finish(bool shown, std::string name = {},
                     std::shared_ptr<const TenLevelBook> book = nullptr);

 private:
  WindowOps& window_;
  DisplayTicket ticket_;
  QueryReport report_;
  std::chrono::steady_clock::time_point clock_;
  ServiceReply reply_;
};

}  // namespace tenlevel
