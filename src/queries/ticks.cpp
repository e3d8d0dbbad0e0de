#include "queries/ticks.h"

#include "queries/query_run.h"

namespace tenlevel {

int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list,
              const RealTimeTicks& ticks, std::string& code, RowQuotes& quotes, ListFill fill) {
  if (ticks.records.Empty()) return 0;
  // A reply of one record must hold one field more than each record of a longer reply.
  const size_t minFields = ticks.OneRecord() ? 7 : 6;
  return FillTickRows(window, ticket, list, ticks.records, minFields, 0, code, quotes, fill);
}

int FillTicks(WindowOps& window, const DisplayTicket& ticket, Control list, std::string_view reply,
              std::string& code, const Settings& settings) {
  EndpointQuotes quotes(settings);
  return FillTicks(window, ticket, list, ReadRealTimeTicks(reply), code, quotes);
}

namespace {

QueryReport RunTicks(WindowOps& window, const Settings& settings, ListFill fill) {
  constexpr Control kList = Control::超级列表框_逐笔;
  QueryRun run(window, View::kTicks);
  const std::string* reply = run.PostIntoList(settings, {{"zb", run.Code()}}, kList, fill);
  if (!reply) return run.Finish(false);
  // The code may have been edited while the request ran; the lookups get what stands there now.
  std::string lookupCode = window.GetControlText(Control::编辑框2);
  const RealTimeTicks ticks = ReadRealTimeTicks(*reply);
  EndpointQuotes quotes(settings);
  int rows = FillTicks(window, run.Ticket(), kList, ticks, lookupCode, quotes, fill);
  if (fill == ListFill::kWhole && (ticks.records.Empty() || rows < 0)) run.KeptEarlierData();
  return run.Finish(rows > 0);
}

}  // namespace

QueryReport QueryTicks(WindowOps& window, const Settings& settings) {
  return RunTicks(window, settings, ListFill::kRowByRow);
}

QueryReport RefreshTicks(WindowOps& window, const Settings& settings) {
  return RunTicks(window, settings, ListFill::kWhole);
}

}  // namespace tenlevel
