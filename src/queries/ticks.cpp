#include "queries/ticks.h"

#include "app/text.h"
#include "queries/service_request.h"
#include "queries/tick_rows.h"

namespace tenlevel {

void FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list,
               std::string_view reply, std::string& code, const Settings& settings) {
  TickRecords records;
  if (Find(reply, ",") < 0) {
    if (Find(reply, "|") < 0) return;
    records.records = {reply};
    records.minFields = 7;
  } else {
    records.records = SplitViews(reply, ",");
    records.minFields = 6;
  }
  FillTickRows(window, ticket, list, records, code, settings);
}

void QueryTicks(WindowOps& window, const Settings& settings) {
  constexpr Control kList = Control::超级列表框_逐笔;
  DisplayTicket ticket = window.BeginDisplay(View::kTicks);
  // Emptied before the request, so the list stays empty while it runs.
  if (!window.ApplyDisplay(ticket, [](WindowOps& w) { w.ListClear(kList); })) return;
  std::string code = window.GetControlText(Control::编辑框2);
  std::string reply = PostToService(settings, ServiceBody({{"zb", code}}, settings.accessKey));
  if (!window.ApplyDisplay(ticket, [&](WindowOps& w) { w.SetControlText(Control::编辑框1, reply); })) {
    return;
  }
  // The code may have been edited while the request ran; the lookups get what stands there now.
  std::string lookupCode = window.GetControlText(Control::编辑框2);
  FillTicks(window, ticket, kList, reply, lookupCode, settings);
}

}  // namespace tenlevel
