#include "queries/ticks.h"

#include "text/text.h"
#include "queries/query_run.h"

namespace tenlevel {

int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list, std::string_view reply,
              std::string& code, const Settings& settings) {
  EndpointQuotes quotes(settings);
  return FillTicks(window, ticket, list, reply, code, quotes);
}

int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list, std::string_view reply,
              std::string& code, RowQuotes& quotes) {
  TickRecords records;
  if (Find(reply, ",") < 0) {
    if (Find(reply, "|") < 0) return 0;
    records.records = {reply};
    records.minFields = 7;
  } else {
    records.records = SplitViews(reply, ",");
    records.minFields = 6;
  }
  return FillTickRows(window, ticket, list, records, code, quotes);
}

QueryReport QueryTicks(WindowOps& window, const Settings& settings) {
  constexpr Control kList = Control::超级列表框_逐笔;
  QueryRun run(window, View::kTicks);
  // Emptied before the request, so the list stays empty while it runs.
  if (!window.ApplyDisplay(run.Ticket(), [](WindowOps& w) { w.ListClear(kList); })) {
    return run.Finish(false);
  }
  const std::string& reply = run.Post(settings, {{"zb", run.Code()}});
  if (!window.ApplyDisplay(run.Ticket(),
                           [&](WindowOps& w) { w.SetControlText(Control::编辑框1, reply); })) {
    return run.Finish(false);
  }
  // The code may have been edited while the request ran; the lookups get what stands there now.
  std::string lookupCode = window.GetControlText(Control::编辑框2);
  int rows = FillTicks(window, run.Ticket(), kList, reply, lookupCode, settings);
  return run.Finish(rows > 0);
}

}  // namespace tenlevel
