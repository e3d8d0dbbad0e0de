// tenlevel-cli day [CODE] [--csv]: the day's minute bars, assembled from every page of the trades.

#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/csv.h"
#include "app/gbk.h"
#include "app/minute_bars.h"
#include "app/text.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/snapshot.h"
#include "queries/day_trades.h"
#include "queries/service_request.h"

namespace tenlevel {
namespace {

struct DayArgs {
  std::string code = "600123";
  bool csv = false;
};

std::optional<std::string> ParseArgs(const CommandRun& run, DayArgs& parsed) {
  bool named = false;
  for (const std::string& arg : run.args) {
    if (arg == "--csv") {
      parsed.csv = true;
    } else if (arg.starts_with("--")) {
      return "unknown argument " + arg;
    } else if (named) {
      return "more than one code";
    } else {
      parsed.code = arg;
      named = true;
    }
  }
  if (parsed.csv && run.live == nullptr) return "--csv and --json exclude each other";
  return std::nullopt;
}

// Prices and averages to the thousandth of a yuan, amounts to the fen: the numbers a reader
// compares, with no binary noise.
// A price in fen, always with its two decimals ("10.10", not "10.1"), so the columns read alike.
std::string Price(double value) {
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, RoundTo(value, 2),
                                    std::chars_format::fixed, 2);
  return error == std::errc() ? std::string(text, end) : NumberToText(value);
}
std::string Amount(double value) { return NumberToText(RoundTo(value, 2)); }

std::vector<std::string> BarCells(const MinuteBar& bar) {
  return {SlotClock(bar.slot), Price(bar.open),    Price(bar.high),
          Price(bar.low),      Price(bar.close),   NumberToText(bar.Lots()),
          Amount(bar.amount),  NumberToText(RoundTo(bar.average, 3)), IntToText(bar.trades)};
}

std::string BarJson(const MinuteBar& bar) {
  const std::vector<std::string> cells = BarCells(bar);
  return "{\"time\": " + JsonString(cells[0]) + ", \"open\": " + cells[1] +
         ", \"high\": " + cells[2] + ", \"low\": " + cells[3] + ", \"close\": " + cells[4] +
         ", \"volumeLots\": " + cells[5] + ", \"amount\": " + cells[6] +
         ", \"average\": " + cells[7] + ", \"trades\": " + cells[8] + "}";
}

CommandOutcome RunDay(CommandRun& run) {
  CommandOutcome outcome;
  DayArgs args;
  if (auto problem = ParseArgs(run, args)) {
    outcome.usageError = *problem;
    return outcome;
  }
  outcome.url = run.settings.serviceUrl;
  outcome.body = FormText({{"zb", args.code}}) + "&page=<1..pages>&key=<hidden>";
  const DayFetchResult fetch = FetchDayTrades(args.code, run.settings);
  outcome.status = fetch.outcome.status;
  if (!fetch.ok) {
    outcome.error = fetch.failure;
    return outcome;
  }
  outcome.ok = true;
  const std::vector<MinuteBar> bars = BuildMinuteBars(fetch.day.Trades(), 0);
  int64_t shares = 0;
  for (const MinuteBar& bar : bars) shares += bar.shares;
  const std::string volume = NumberToText(static_cast<double>(shares) / 100.0);

  std::string barsJson;
  for (const MinuteBar& bar : bars) barsJson += (barsJson.empty() ? "" : ", ") + BarJson(bar);
  outcome.extraJson = "\"day\": {\"code\": " + JsonGbkString(args.code) +
                      ", \"trades\": " + std::to_string(fetch.day.Trades().size()) +
                      ", \"pages\": " + std::to_string(fetch.day.Pages()) +
                      ", \"requests\": " + std::to_string(fetch.requests) +
                      ", \"skippedRecords\": " + std::to_string(fetch.skippedRecords) +
                      ", \"volumeLots\": " + volume + ", \"bars\": [" + barsJson + "]}";

  std::vector<std::vector<std::string>> rows;
  for (const MinuteBar& bar : bars) rows.push_back(BarCells(bar));
  if (args.csv) {
    rows.insert(rows.begin(), {"time", "open", "high", "low", "close", "volume_lots", "amount",
                               "average", "trades"});
    outcome.extraText = CsvText(rows);
    return outcome;
  }
  std::ostringstream out;
  out << GbkToUtf8(args.code) << ": " << fetch.day.Trades().size() << " trades, " << volume
      << " lots, " << fetch.day.Pages() << " pages (" << fetch.requests << " requests)\n";
  RenderTable({"时间", "开盘", "最高", "最低", "收盘", "成交量(手)", "成交额(元)", "均价", "笔数"},
              rows, {}, run.colour, out);
  outcome.extraText = out.str();
  return outcome;
}

}  // namespace

CliCommand DayCommand() {
  return CliCommand{"day", "[CODE] [--csv]",
                    "the day's minute bars from every page of the trades (--csv: as CSV)", 2,
                    RunDay};
}

}  // namespace tenlevel
