#include "queries/tick_page.h"

#include "text/text.h"
#include "queries/query_run.h"

namespace tenlevel {

bool FillTickPage(WindowOps& window, const DisplayTicket& ticket, Control list,
                  std::string_view reply, std::string& code, const Settings& settings) {
  EndpointQuotes quotes(settings);
  return FillTickPage(window, ticket, list, reply, code, quotes);
}

bool FillTickPage(WindowOps& window, const DisplayTicket& ticket, Control list,
                  std::string_view reply, std::string& code, RowQuotes& quotes) {
  if (Find(reply, "/") < 0) return false;
  std::string pages = "总页数：" + TextBefore(reply, "^^") + " 页";
  if (!window.ApplyDisplay(ticket,
                           [&](WindowOps& w) { w.SetControlText(Control::总页数, pages); })) {
    return true;
  }
  TickRecords records;
  records.records = SplitViews(reply, "/");
  records.minFields = 6;
  records.shift = 1;
  FillTickRows(window, ticket, list, records, code, quotes);
  return true;
}

QueryReport QueryTickPage(WindowOps& window, const Settings& settings) {
  constexpr Control kList = Control::超级列表框_逐笔1;
  QueryRun run(window, View::kTickPage);
  if (!window.ApplyDisplay(run.Ticket(), [](WindowOps& w) { w.ListClear(kList); })) {
    return run.Finish(false);
  }
  std::string page = window.GetControlText(Control::页码);
  const std::string& reply = run.Post(settings, {{"zb", run.Code()}, {"page", page}});
  if (!window.ApplyDisplay(run.Ticket(),
                           [&](WindowOps& w) { w.SetControlText(Control::编辑框1, reply); })) {
    return run.Finish(false);
  }
  std::string lookupCode = window.GetControlText(Control::编辑框2);
  bool shown = FillTickPage(window, run.Ticket(), kList, reply, lookupCode, settings);
  return run.Finish(shown);
}

}  // namespace tenlevel
