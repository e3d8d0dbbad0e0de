#include "queries/ticks.h"

#include "queries/query_run.h"

namespace tenlevel {

int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list,
              const RealTimeTicks& ticks, std::string& code, RowQuotes& quotes) {
  if (ticks.records.Empty()) return 0;
  // A reply of one record must hold one field more than each record of a longer reply.
  const size_t minFields = ticks.OneRecord() ? 7 : 6;
  return FillTickRows(window, ticket, list, ticks.records, minFields, 0, code, quotes);
}

int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list, std::string_view reply,
              std::string& code, const Settings& settings) {
  EndpointQuotes quotes(settings);
  return FillTicks(window, ticket, list, ReadRealTimeTicks(reply), code, quotes);
}

QueryReport QueryTicks(WindowOps& window, const Settings& settings) {
  constexpr Control kList = Control::超级列表框_逐笔;
  QueryRun run(window, View::kTicks);
  const std::string* reply = run.PostIntoList(settings, {{"zb", run.Code()}}, kList);
  if (!reply) return run.Finish(false);
  // The code may have been edited while the request ran; the lookups get what stands there now.
  std::string lookupCode = window.GetControlText(Control::编辑框2);
  const RealTimeTicks ticks = ReadRealTimeTicks(*reply);
  EndpointQuotes quotes(settings);
  int rows = FillTicks(window, run.Ticket(), kList, ticks, lookupCode, quotes);
  return run.Finish(rows > 0);
}

}  // namespace tenlevel
