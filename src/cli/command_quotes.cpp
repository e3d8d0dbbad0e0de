// tenlevel-cli quotes [CODE...] [--codes FILE]: the quote table of many codes, one request per
// hundred codes.

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/code_suggestions.h"
#include "app/gbk.h"
#include "app/row_colours.h"
#include "app/text.h"
#include "app/window_model.h"
#include "cli/code_file.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/snapshot.h"
#include "queries/service_log.h"
#include "quote/public_quote.h"
#include "quote/quote_fetch.h"

namespace tenlevel {
namespace {

// A table of more codes is better served by several runs; this keeps a slip of the keyboard from
// sending hundreds of requests.
constexpr size_t kMaxCodes = 10000;

// Up in red and down in green, as the market's readers expect.
constexpr RowColours kUpColours{Rgb(230, 40, 40), kAutoColour};
constexpr RowColours kDownColours{Rgb(0, 170, 0), kAutoColour};

// The codes the arguments name, in order: the CODE arguments and the lines of --codes files
// (blank lines skipped); the built-in codes when there are none. A usage error text when they are
// not usable.
std::optional<std::string> CodesOf(const std::vector<std::string>& args,
                                   std::vector<std::string>& codes) {
  bool named = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--codes") {
      if (i + 1 >= args.size()) return "missing value after --codes";
      const std::string path = GbkToUtf8(args[++i]);  // arguments arrive as GBK; paths are UTF-8
      std::string error;
      std::optional<std::vector<std::string>> lines = ReadCodeFileLines(path, error);
      if (!lines) return error;
      for (size_t n = 0; n < lines->size(); ++n) {
        std::string code = Trim((*lines)[n]);
        if (code.empty()) continue;
        if (!IsStockCode(code)) {
          return path + ":" + std::to_string(n + 1) + ": not a six-digit code: " + code;
        }
        codes.push_back(std::move(code));
      }
      named = true;
    } else if (args[i].starts_with("--")) {
      return "unknown argument " + args[i];
    } else if (!IsStockCode(args[i])) {
      return "not a six-digit code: " + args[i];
    } else {
      codes.push_back(args[i]);
      named = true;
    }
  }
  if (!named) {
    for (std::string_view line : SplitViews(BuiltInBatchCodes(), "\r\n")) codes.emplace_back(line);
  }
  if (codes.empty()) return "no codes";
  if (codes.size() > kMaxCodes) return "at most " + std::to_string(kMaxCodes) + " codes";
  return std::nullopt;
}

std::string StateName(QuoteState state) {
  switch (state) {
    case QuoteState::kOk:
      return "ok";
    case QuoteState::kNoData:
      return "noData";
    case QuoteState::kSuspended:
      return "suspended";
    case QuoteState::kFailed:
      return "failed";
  }
  return "";
}

// A number as received when it is a JSON number, else null.
std::string JsonNumber(std::string_view text) {
  size_t i = text.starts_with('-') ? 1 : 0;
  const size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const bool integral = i > digits && (text[digits] != '0' || i == digits + 1);
  if (!integral) return "null";
  if (i < text.size() && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fraction) return "null";
  }
  return i == text.size() ? std::string(text) : "null";
}

std::string JsonText(const std::string& gbk) { return gbk.empty() ? "null" : JsonGbkString(gbk); }

std::string RowJson(const QuoteRow& row) {
  const bool valued = row.state == QuoteState::kOk || row.state == QuoteState::kSuspended;
  std::string json = "{\"code\": " + JsonString(row.code) +
                     ", \"symbol\": " + JsonString(row.symbol) +
                     ", \"state\": " + JsonString(StateName(row.state));
  for (size_t field = 1; field < kQuoteTableFields; ++field) {
    const bool text = field == kQuoteName || field == kQuoteDate || field == kQuoteTime;
    const std::string& value = row.fields[field];
    json += ", " + JsonString(QuoteFieldKey(field)) + ": " +
            (!valued ? "null"
             : text  ? JsonText(value)
                     : JsonNumber(value));
  }
  std::string extra;
  for (const std::string& value : row.extraFields) {
    extra += (extra.empty() ? "" : ", ") + JsonGbkString(value);
  }
  json += ", \"extraFields\": [" + extra +
          "], \"volumeLots\": " + (valued ? IntToText(VolumeLots(row)) : "null");
  const std::optional<QuoteChange> change = ChangeOf(row);
  json += ", \"change\": " + (change ? NumberToText(change->change) : "null") +
          ", \"changePercent\": " + (change ? NumberToText(change->percent) : "null") + "}";
  return json;
}

std::string BatchJson(const QuoteBatch& batch) {
  return "{\"url\": " + JsonString(ShownServiceUrl(batch.url)) +
         ", \"symbols\": " + std::to_string(batch.codes.size()) + ", \"status\": " +
         (batch.outcome.status > 0 ? std::to_string(batch.outcome.status) : "null") +
         ", \"error\": " + (batch.failure.empty() ? "null" : JsonString(batch.failure)) + "}";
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

CommandOutcome RunQuotes(CommandRun& run) {
  CommandOutcome outcome;
  outcome.url = QuoteBaseUrl(run.settings) + "list=";
  std::vector<std::string> codes;
  if (auto problem = CodesOf(run.args, codes)) {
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
  std::string rows, batches;
  for (const QuoteRow& row : fetch.rows) rows += (rows.empty() ? "" : ", ") + RowJson(row);
  for (const QuoteBatch& batch : fetch.batches) {
    batches += (batches.empty() ? "" : ", ") + BatchJson(batch);
  }
  outcome.extraJson = "\"quotes\": [" + rows + "], \"requests\": [" + batches + "]";
  outcome.extraText = TableText(fetch.rows, run.colour);
  return outcome;
}

}  // namespace

CliCommand QuotesCommand() {
  return CliCommand{"quotes", "[CODE...] [--codes FILE]",
                    "the quote table of many codes (default: the built-in list)", kMaxCodes + 2,
                    RunQuotes};
}

}  // namespace tenlevel
