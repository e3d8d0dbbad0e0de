// tenlevel-cli quote [CODE]: the public quote of one code, read as the quote table reads it, with
// every output the public lookup derives from its line.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "market/market_table.h"
#include "quote/public_quote.h"
#include "quote/quote_table.h"
#include "replies/quote_lines.h"
#include "text/gbk.h"
#include "text/text.h"
#include "web/com_web_request.h"
#include "web/web_outcome.h"

namespace tenlevel {
namespace {

// The lookup's outputs as printed; an output the lookup left alone is empty (null in JSON).
struct PrintedQuote {
  std::optional<std::string> texts[9];
  std::optional<std::string> levels[10];
  std::optional<double> upperLimit;
  std::optional<double> lowerLimit;
};

constexpr std::pair<const char*, const char*> kTextNames[9] = {
    {"code", "code"},
    {"marketPrefix", "market"},
    {"name", "name"},
    {"open", "open"},
    {"previousClose", "previous close"},
    {"price", "price"},
    {"high", "high"},
    {"low", "low"},
    {"time", "time"},
};
constexpr size_t kChangeAfter = 8;  // the change text follows the time
constexpr size_t kFirstNumber = 3;  // open to low are prices: shown only when they are numbers
constexpr size_t kLastNumber = 7;
constexpr const char* kLevelLabels[10] = {"sell 5", "sell 4", "sell 3", "sell 2", "sell 1",
                                          "buy 5",  "buy 4",  "buy 3",  "buy 2",  "buy 1"};

// Fetches the quote of `code` and reads it as the quote table does; `web` receives how the
// request went. The lookup's outputs are then read from the very line the table accepted, so that
// no line of another symbol, and no change of a value that is no number, is printed. The limits
// are the board's (LimitPricesOf) for the symbol asked for and the line's previous close, not the
// lookup's own +-10%: none for a board without limits or a code no board lists. False, with `row`
// telling why, when there is no quote to print.
bool Lookup(const std::string& code, const Settings& settings, PrintedQuote& values,
            std::optional<std::string>& change, QuoteRow& row, WebOutcome& web) {
  HttpReply reply = SendRequest(ComRequest(PublicQuoteUrl(code, settings)));
  web = std::move(reply.outcome);
  if (!web.Succeeded()) return false;
  row = QuoteRowsOfReply(QuoteReplyText(reply.body, reply.headerLines), {code}).front();
  if (row.state == QuoteState::kFailed || row.state == QuoteState::kNoData) return false;
  QuoteLine line{row.symbol, {row.fields.begin() + 1, row.fields.end()}, true};
  line.values.insert(line.values.end(), row.extraFields.begin(), row.extraFields.end());
  QuoteValues all;
  all.marketPrefix = QuoteMarketPrefix(code);
  std::string replaced = code;
  ReadQuoteReply(WriteQuoteLine(line), replaced, all.Outputs());
  const std::string* texts[9] = {nullptr,   &all.marketPrefix,  &all.name,
                                 &all.open, &all.previousClose, &all.price,
                                 &all.high, &all.low,           &all.time};
  values.texts[0] = code;
  for (size_t i = 1; i < 9; ++i) {
    const bool number = i >= kFirstNumber && i <= kLastNumber;
    if (!texts[i]->empty() && (!number || QuoteNumber(*texts[i]))) values.texts[i] = *texts[i];
  }
  for (size_t i = 0; i < 10; ++i) {
    if (!all.levels[i].empty()) values.levels[i] = all.levels[i];
  }
  if (ChangeOf(row) && !all.changeText.empty()) change = all.changeText;
  const std::optional<Listing> listing = ListingOf(row.symbol);
  const std::optional<double> previousClose = QuoteNumber(row.fields[kQuotePreviousClose]);
  const std::optional<LimitPrices> limits =
      listing && previousClose ? LimitPricesOf(*listing, *previousClose) : std::nullopt;
  if (limits) {
    values.upperLimit = limits->up;
    values.lowerLimit = limits->down;
  }
  return true;
}

Json JsonOf(const std::optional<std::string>& gbk) { return gbk ? GbkJson(*gbk) : nullptr; }
Json JsonOf(const std::optional<double>& number) { return number ? NumberJson(*number) : nullptr; }

Json QuoteJson(const PrintedQuote& values, const std::optional<std::string>& change,
               const QuoteRow& row) {
  Json json = Json::object();
  for (size_t i = 0; i < 9; ++i) {
    json[kTextNames[i].first] = JsonOf(values.texts[i]);
    if (i == kChangeAfter) json["change"] = JsonOf(change);
  }
  Json levels = Json::array();
  for (const auto& level : values.levels) levels.push_back(JsonOf(level));
  json["levels"] = std::move(levels);
  json["upperLimit"] = JsonOf(values.upperLimit);
  json["lowerLimit"] = JsonOf(values.lowerLimit);
  json["state"] = QuoteStateName(row.state);
  const std::optional<long long> lots = VolumeLots(row);
  json["volumeLots"] = lots ? Json(*lots) : nullptr;
  return json;
}

std::string QuoteText(const PrintedQuote& values, const std::optional<std::string>& change,
                      const QuoteRow& row) {
  std::string text;
  auto line = [&text](const std::string& label, const std::string& utf8) {
    text += label + ": " + utf8 + "\n";
  };
  for (size_t i = 0; i < 9; ++i) {
    if (values.texts[i]) line(kTextNames[i].second, GbkToUtf8(*values.texts[i]));
    if (i == kChangeAfter && change) line("change", GbkToUtf8(*change));
  }
  for (size_t i = 0; i < 10; ++i) {
    if (values.levels[i]) line(kLevelLabels[i], GbkToUtf8(*values.levels[i]));
  }
  if (values.upperLimit) line("upper limit", NumberToText(*values.upperLimit));
  if (values.lowerLimit) line("lower limit", NumberToText(*values.lowerLimit));
  line("state", std::string(QuoteStateName(row.state)));
  if (const std::optional<long long> lots = VolumeLots(row))
    line("volume (lots)", IntToText(*lots));
  return text;
}

// Runs the lookup of `code` (GBK) and prints every output it gave.
CommandOutcome RunQuote(CommandRun& run, std::string code) {
  const std::string url = PublicQuoteUrl(code, run.settings);
  PrintedQuote values;
  std::optional<std::string> change;
  QuoteRow row;
  WebOutcome web;
  bool usable = Lookup(code, run.settings, values, change, row, web);
  CommandOutcome outcome;
  outcome.url = url;
  outcome.ok = usable;
  outcome.status = web.status;
  if (!usable) {
    outcome.error = WebFailurePhrase(web);
    if (outcome.error.empty()) outcome.error = row.failure;
    if (outcome.error.empty()) outcome.error = "no usable quote line";
  } else {
    outcome.extra["quote"] = QuoteJson(values, change, row);
    outcome.extraText = QuoteText(values, change, row);
  }
  return outcome;
}

}  // namespace

CliCommand QuoteCommand() {
  return {"quote", "the public real-time quote and its change",
          [](CLI::App& command) -> CommandRunner {
            auto code = std::make_shared<std::string>(kDefaultCode);
            AddCodeArgument(command, *code);
            return [code](CommandRun& run) { return RunQuote(run, Utf8ToGbk(*code)); };
          }};
}

}  // namespace tenlevel
