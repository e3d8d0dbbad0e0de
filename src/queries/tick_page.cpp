#include "queries/tick_page.h"

#include "app/text.h"
#include "queries/service_request.h"
#include "queries/tick_rows.h"

namespace tenlevel {

void FillTickPage(WindowOps& window, const DisplayTicket& ticket, Control list,
                  std::string_view reply, std::string& code, const Settings& settings) {
  if (Find(reply, "/") < 0) return;
  std::string pages = "总页数：" + TextBefore(reply, "^^") + " 页";
  if (!window.ApplyDisplay(ticket, [&](WindowOps& w) { w.SetControlText(Control::总页数, pages); })) {
    return;
  }
  TickRecords records;
  records.records = SplitViews(reply, "/");
  records.minFields = 6;
  records.shift = 1;
  FillTickRows(window, ticket, list, records, code, settings);
}

void QueryTickPage(WindowOps& window, const Settings& settings) {
  constexpr Control kList = Control::超级列表框_逐笔1;
  DisplayTicket ticket = window.BeginDisplay(View::kTickPage);
  if (!window.ApplyDisplay(ticket, [](WindowOps& w) { w.ListClear(kList); })) return;
  std::string code = window.GetControlText(Control::编辑框2);
  std::string page = window.GetControlText(Control::页码);
  std::string reply =
      PostToService(settings, ServiceBody({{"zb", code}, {"page", page}}, settings.accessKey));
  if (!window.ApplyDisplay(ticket, [&](WindowOps& w) { w.SetControlText(Control::编辑框1, reply); })) {
    return;
  }
  std::string lookupCode = window.GetControlText(Control::编辑框2);
  FillTickPage(window, ticket, kList, reply, lookupCode, settings);
}

}  // namespace tenlevel
