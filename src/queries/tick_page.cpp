/*
 * Shows one page of paged tick records. The page count goes into 总页数, and FillTickRows builds the
 * rows with one extra leading field per record. The query and the live refresh share RunTickPage
 * and differ only in their ListFill.
 */
#include "queries/tick_page.h"

#include "queries/query_run.h"
#include "runtime/worker_context.h"

namespace tenlevel {

bool FillTickPage(WindowOps& window, const DisplayTicket& ticket, Control list,
                  const PagedTicks& page, std::string& code, RowQuotes& quotes, ListFill fill) {
  // An empty record list returns before 总页数 is touched.
  if (page.records.Empty()) return false;
  std::string pages = "总页数：";
  pages += page.pageCount.value_or(std::string_view());
  pages += " 页";
  // A record needs at least six fields, with shift 1. 总页数 goes in through alongside, so a kWhole
  // fill changes it in the same step as the rows.
  FillTickRows(window, ticket, list, page.records, 6, 1, code, quotes, fill,
               [&pages](WindowOps& w) { w.SetControlText(Control::总页数, pages); });
  return true;
}

namespace {

QueryReport RunTickPage(WindowOps& window, const Settings& settings, ListFill fill) {
  constexpr Control kList = Control::超级列表框_逐笔1;
  QueryRun run(window, View::kTickPage);
  // The page text is read once, before the request is sent.
  const std::string page = window.GetControlText(Control::页码);
  const std::string* reply =
      run.PostIntoList(settings, {{"zb", run.Code()}, {"page", page}}, kList, fill);
  if (!reply) return run.Finish(false);
  // 编辑框2 is read again after the reply arrives, so the lookups use the code as it stands now.
  std::string lookupCode = window.GetControlText(Control::编辑框2);
  const PagedTicks read = ReadPagedTicks(*reply);
  EndpointQuotes quotes(settings);
  bool shown = FillTickPage(window, run.Ticket(), kList, read, lookupCode, quotes, fill);
  // A refresh stopped while it built its rows leaves the page's earlier rows in place.
  if (fill == ListFill::kWhole && (!shown || StopRequested())) run.KeptEarlierData();
  return run.Finish(shown);
}

}  // namespace

QueryReport QueryTickPage(WindowOps& window, const Settings& settings) {
  return RunTickPage(window, settings, ListFill::kRowByRow);
}

QueryReport RefreshTickPage(WindowOps& window, const Settings& settings) {
  return RunTickPage(window, settings, ListFill::kWhole);
}

}  // namespace tenlevel
