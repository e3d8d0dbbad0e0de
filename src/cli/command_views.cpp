// The commands of the views that take one code and nothing else: ten, big, queue and ticks. Each
// runs its view's query against the in-memory window and renders the controls it wrote.

#include <memory>

#include "cli/commands.h"
#include "queries/big_orders.h"
#include "queries/order_queue.h"
#include "queries/ten_levels.h"
#include "queries/ticks.h"

namespace tenlevel {
namespace {

using ViewQuery = QueryReport (*)(WindowOps&, const Settings&);

// A command that seeds CODE into 编辑框2, runs `query` and shows `shown` (empty: every control the
// query wrote). `field` is the form field the query sends the code in, for the report of the body.
CliCommand CodeCommand(std::string name, std::string summary, std::string field, ViewQuery query,
                       std::vector<Control> shown) {
  auto declare = [field, query, shown](CLI::App& command) -> CommandRunner {
    auto code = std::make_shared<std::string>(kDefaultCode);
    AddCodeArgument(command, *code);
    return [code, field, query, shown](CommandRun& run) {
      std::string sent = SeedCode(run.window, *code);
      run.window.ResetTouched();
      QueryReport report = query(run.window, run.settings);
      return QueryOutcome(report, run.settings, {{field, sent}}, shown);
    };
  };
  return {std::move(name), std::move(summary), std::move(declare)};
}

}  // namespace

CliCommand TenCommand() {
  return CodeCommand("ten", "the ten-level order book", "two", QueryTenLevels, {});
}

CliCommand BigCommand() {
  return CodeCommand("big", "the latest big orders", "da", QueryBigOrders,
                     {Control::超级列表框_大单, Control::编辑框1});
}

CliCommand QueueCommand() {
  // Both sides always, ask above bid as in the window: a label that no usable section wrote keeps
  // its text, and the "卖"/"买" row titles tell the sides apart.
  return CodeCommand(
      "queue", "the order queue at the best ask and bid", "wt", QueryOrderQueue,
      {Control::标签_卖一2, Control::标签_卖一, Control::超级编辑框_卖一五十, Control::标签_卖一4,
       Control::标签_买一, Control::超级编辑框_买一五十, Control::编辑框1});
}

CliCommand TicksCommand() {
  return CodeCommand("ticks", "the latest trades, tick by tick", "zb", QueryTicks,
                     {Control::超级列表框_逐笔, Control::编辑框1});
}

}  // namespace tenlevel
