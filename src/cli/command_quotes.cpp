// tenlevel-cli quotes [CODE...] [--codes FILE]: the quote table of many codes, one request per
// hundred codes.

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/code_file.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/snapshot.h"
#include "queries/service_log.h"
#include "quote/public_quote.h"
#include "quote/quote_fetch.h"
#include "text/gbk.h"
#include "text/text.h"
#include "window/row_colours.h"
#include "window/window_model.h"

namespace tenlevel {
namespace {

// A table of more codes is better served by several runs; this keeps a slip of the keyboard from
// sending hundreds of requests.
constexpr size_t kMaxQuoteCodes = 10000;

// Up in red and down in green, as the market's readers expect.
constexpr RowColours kUpColours{Rgb(230, 40, 40), kAutoColour};
constexpr RowColours kDownColours{Rgb(0, 170, 0), kAutoColour};

struct QuotesArgs {
  std::vector<std::string> codes;  // UTF-8
  std::vector<std::string> files;
};

// The codes the arguments name: the CODE arguments, then the lines of the --codes files in turn
// (blank lines skipped); the built-in codes when there are none. Each is six digits or a symbol
// with its market prefix (QuoteListSymbol: "sh000001" names the Shanghai index, "000001" the
// Shenzhen stock). A usage error text (UTF-8) when they are not usable.
std::optional<std::string> CodesOf(const QuotesArgs& args, std::vector<std::string>& codes) {
  for (const std::string& code : args.codes) {
    if (QuoteListSymbol(code).empty()) return "not a six-digit code or market symbol: " + code;
    codes.push_back(code);
  }
  for (const std::string& path : args.files) {
    std::string error;
    std::optional<std::vector<std::string>> lines = ReadCodeFileLines(path, error);
    if (!lines) return error;
    for (size_t n = 0; n < lines->size(); ++n) {
      std::string code = Trim((*lines)[n]);
      if (code.empty()) continue;
      if (QuoteListSymbol(code).empty()) {
        return path + ":" + std::to_string(n + 1) +
               ": not a six-digit code or market symbol: " + GbkToUtf8(code);
      }
      codes.push_back(std::move(code));
    }
  }
  if (args.codes.empty() && args.files.empty()) {
    for (std::string_view line : SplitViews(BuiltInBatchCodes(), "\r\n")) codes.emplace_back(line);
  }
  if (codes.empty()) return "no codes";
  if (codes.size() > kMaxQuoteCodes) return "at most " + std::to_string(kMaxQuoteCodes) + " codes";
  return std::nullopt;
}

// A number as received when the text is a JSON number, else null.
Json JsonNumber(const std::string& text) {
  Json number = Json::parse(text, nullptr, false);
  return number.is_number() ? number : nullptr;
}

Json JsonText(const std::string& gbk) { return gbk.empty() ? nullptr : GbkJson(gbk); }

Json RowJson(const QuoteRow& row) {
  const bool valued = row.state != QuoteState::kNoData && row.state != QuoteState::kFailed;
  Json json = {{"code", row.code}, {"symbol", row.symbol}, {"state", QuoteStateName(row.state)}};
  for (size_t field = 1; field < kQuoteTableFields; ++field) {
    const bool text = field == kQuoteName || field == kQuoteDate || field == kQuoteTime;
    const std::string& value = row.fields[field];
    json[QuoteFieldKey(field)] = !valued ? nullptr : text ? JsonText(value) : JsonNumber(value);
  }
  Json extra = Json::array();
  for (const std::string& value : row.extraFields) extra.push_back(GbkJson(value));
  json["extraFields"] = std::move(extra);
  const std::optional<long long> lots = VolumeLots(row);
  json["volumeLots"] = lots ? Json(*lots) : nullptr;
  const std::optional<QuoteChange> change = ChangeOf(row);
  json["change"] = change ? NumberJson(change->change) : nullptr;
  json["changePercent"] = change ? NumberJson(change->percent) : nullptr;
  return json;
}

Json BatchJson(const QuoteBatch& batch) {
  return {{"url", ShownServiceUrl(batch.url)},
          {"symbols", batch.codes.size()},
          {"status", batch.outcome.status > 0 ? Json(batch.outcome.status) : nullptr},
          {"error", batch.failure.empty() ? nullptr : Json(batch.failure)}};
}

std::string TableText(const std::vector<QuoteRow>& rows, bool colour) {
  std::vector<std::string> titles;
  for (const std::string& title : QuoteTableTitles()) titles.push_back(GbkToUtf8(title));
  std::vector<std::vector<std::string>> cells;
  std::vector<std::optional<RowColours>> colours;
  for (const QuoteRow& row : rows) {
    auto& line = cells.emplace_back();
    for (const std::string& cell : QuoteTableCells(row)) line.push_back(GbkToUtf8(cell));
    const QuoteDirection direction = DirectionOf(row);
    colours.push_back(direction == QuoteDirection::kUp     ? std::optional(kUpColours)
                      : direction == QuoteDirection::kDown ? std::optional(kDownColours)
                                                           : std::nullopt);
  }
  std::ostringstream out;
  RenderTable(titles, cells, colours, colour, out);
  return out.str();
}

CommandOutcome RunQuotes(CommandRun& run, const QuotesArgs& args) {
  CommandOutcome outcome;
  outcome.url = QuoteBaseUrl(run.settings) + "list=";
  std::vector<std::string> codes;
  if (auto problem = CodesOf(args, codes)) {
    outcome.usageError = *problem;
    return outcome;
  }
  const QuoteFetch fetch = FetchQuoteRows(codes, run.settings);
  if (!fetch.refusal.empty()) {
    outcome.usageError = fetch.refusal;
    return outcome;
  }
  outcome.ok = fetch.Answered();
  // The status shown is the first failed request's, or the last request's when all answered.
  outcome.status = fetch.batches.back().outcome.status;
  for (const QuoteBatch& batch : fetch.batches) {
    if (batch.failure.empty()) continue;
    if (outcome.failures.empty()) outcome.status = batch.outcome.status;
    outcome.failures.push_back({batch.url, batch.failure});
  }
  if (!outcome.ok) {
    outcome.error = std::to_string(outcome.failures.size()) + " of " +
                    std::to_string(fetch.batches.size()) + " requests failed";
  }
  Json rows = Json::array(), batches = Json::array();
  for (const QuoteRow& row : fetch.rows) rows.push_back(RowJson(row));
  for (const QuoteBatch& batch : fetch.batches) batches.push_back(BatchJson(batch));
  outcome.extra = {{"quotes", std::move(rows)}, {"requests", std::move(batches)}};
  outcome.extraText = TableText(fetch.rows, run.colour);
  return outcome;
}

}  // namespace

CliCommand QuotesCommand() {
  return {"quotes", "the quote table of many codes (default: the built-in list)",
          [](CLI::App& command) -> CommandRunner {
            auto args = std::make_shared<QuotesArgs>();
            command.add_option("CODE", args->codes, "six-digit codes or market symbols (sh000001)");
            command
                .add_option("--codes", args->files,
                            "read more codes from FILE (UTF-8, one a line); may be repeated")
                ->type_name("FILE")
                ->allow_extra_args(false);  // one FILE each time: codes may follow
            return [args](CommandRun& run) { return RunQuotes(run, *args); };
          }};
}

}  // namespace tenlevel
