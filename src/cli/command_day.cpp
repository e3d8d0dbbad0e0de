// tenlevel-cli day [CODE] [--csv]: the day's minute bars, assembled from every page of the trades.

#include <charconv>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/snapshot.h"
#include "market/market_table.h"
#include "queries/day_trades.h"
#include "queries/service_request.h"
#include "text/csv.h"
#include "text/gbk.h"
#include "text/text.h"
#include "view/minute_bars.h"

namespace tenlevel {
namespace {

// Parsed arguments. The code stays UTF-8 here and RunDay converts it to GBK.
struct DayArgs {
  std::string code = kDefaultCode;  // UTF-8
  bool csv = false;
};

// Prices to the code's tick, averages to the thousandth of a yuan, amounts to the fen: the numbers
// a reader compares, with no binary noise.
// A price always with all its decimals ("10.10", not "10.1"), so the columns read alike.
std::string Price(double value, int decimals) {
  char text[64];
  // Fixed notation with `decimals` places keeps trailing zeros, so 10.1 with 2 decimals gives
  // "10.10". If the buffer were too small, the unrounded value goes through NumberToText instead.
  auto [end, error] = std::to_chars(text, text + sizeof text, RoundTo(value, decimals),
                                    std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(text, end) : NumberToText(value);
}
// Amounts are rounded to two decimals (the fen) before NumberToText writes them.
std::string Amount(double value) { return NumberToText(RoundTo(value, 2)); }

// Nine cells, in the order of both header rows in RunDay; the average is rounded to three
// decimals.
std::vector<std::string> BarCells(const MinuteBar& bar, int decimals) {
  return {SlotClock(bar.slot),        Price(bar.open, decimals),
          Price(bar.high, decimals),  Price(bar.low, decimals),
          Price(bar.close, decimals), NumberToText(bar.Lots()),
          Amount(bar.amount),         NumberToText(RoundTo(bar.average, 3)),
          IntToText(bar.trades)};
}

// The numbers of BarCells, as JSON numbers.
Json BarJson(const MinuteBar& bar, int decimals) {
  // Rounds as BarCells does, so the JSON and the printed table show the same values.
  return {{"time", SlotClock(bar.slot)},
          {"open", NumberJson(RoundTo(bar.open, decimals))},
          {"high", NumberJson(RoundTo(bar.high, decimals))},
          {"low", NumberJson(RoundTo(bar.low, decimals))},
          {"close", NumberJson(RoundTo(bar.close, decimals))},
          {"volumeLots", NumberJson(bar.Lots())},
          {"amount", NumberJson(RoundTo(bar.amount, 2))},
          {"average", NumberJson(RoundTo(bar.average, 3))},
          {"trades", bar.trades}};
}

CommandOutcome RunDay(CommandRun& run, const DayArgs& parsed) {
  CommandOutcome outcome;
  // A null run.live is taken here as JSON output having been chosen, so --csv with it is a usage
  // error and nothing is fetched.
  if (parsed.csv && run.live == nullptr) {
    outcome.usageError = "--csv and --json exclude each other";
    return outcome;
  }
  DayArgs args = parsed;
  // From here on the code is GBK: the request, the price decimals, the JSON code, and the summary
  // line, which converts it back.
  args.code = Utf8ToGbk(parsed.code);
  outcome.url = run.settings.serviceUrl;
  // A description of the requests for display: the page runs over every page and the key is
  // masked.
  outcome.body = FormText({{"zb", args.code}}) + "&page=<1..pages>&key=<hidden>";
  const DayFetchResult fetch = FetchDayTrades(args.code, run.settings);
  // Copied before the ok check, so a failed fetch still reports its status.
  outcome.status = fetch.outcome.status;
  if (!fetch.ok) {
    outcome.error = fetch.failure;
    return outcome;
  }
  outcome.ok = true;
  // One set of bars from the trades of all pages together.
  const std::vector<MinuteBar> bars = BuildMinuteBars(fetch.day.Trades(), 0);
  const int decimals = PriceDecimalsOf(args.code);
  // Shares are summed as integers and divided by 100 only once, so 12345 shares print as 123.45
  // lots with no accumulated float error.
  int64_t shares = 0;
  for (const MinuteBar& bar : bars) shares += bar.shares;
  const std::string volume = NumberToText(static_cast<double>(shares) / 100.0);

  Json barsJson = Json::array();
  for (const MinuteBar& bar : bars) barsJson.push_back(BarJson(bar, decimals));
  // The JSON is filled whether or not --csv is chosen.
  outcome.extra["day"] = {{"code", GbkJson(args.code)},
                          {"trades", fetch.day.Trades().size()},
                          {"pages", fetch.day.Pages()},
                          {"requests", fetch.requests},
                          {"skippedRecords", fetch.skippedRecords},
                          {"volumeLots", NumberJson(static_cast<double>(shares) / 100.0)},
                          {"bars", std::move(barsJson)}};

  std::vector<std::vector<std::string>> rows;
  for (const MinuteBar& bar : bars) rows.push_back(BarCells(bar, decimals));
  // CSV gets an English header row and no summary line.
  if (args.csv) {
    rows.insert(rows.begin(), {"time", "open", "high", "low", "close", "volume_lots", "amount",
                               "average", "trades"});
    outcome.extraText = CsvText(rows);
    return outcome;
  }
  std::ostringstream out;
  // Summary before the table, with the code back in UTF-8 for the terminal.
  out << GbkToUtf8(args.code) << ": " << fetch.day.Trades().size() << " trades, " << volume
      << " lots, " << fetch.day.Pages() << " pages (" << fetch.requests << " requests)\n";
  // Column titles in the order of BarCells; no row colours are given.
  RenderTable({"时间", "开盘", "最高", "最低", "收盘", "成交量(手)", "成交额(元)", "均价", "笔数"},
              rows, {}, run.colour, out);
  outcome.extraText = out.str();
  return outcome;
}

}  // namespace

CliCommand DayCommand() {
  return {"day", "the day's minute bars from every page of the trades (--csv: as CSV)",
          [](CLI::App& command) -> CommandRunner {
            auto args = std::make_shared<DayArgs>();
            AddCodeArgument(command, args->code);
            // With disable_flag_override, CLI11 rejects a value such as --csv=false.
            command.add_flag("--csv", args->csv, "print the bars as CSV")->disable_flag_override();
            // The shared DayArgs that CLI11 fills during parsing stays alive in the runner and is
            // read only when the command runs.
            return [args](CommandRun& run) { return RunDay(run, *args); };
          }};
}

}  // namespace tenlevel
