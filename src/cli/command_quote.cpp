// tenlevel-cli quote [CODE]: one public quote lookup and every output it can give.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "market/market_table.h"
#include "quote/public_quote.h"
#include "text/gbk.h"
#include "text/text.h"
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
constexpr const char* kLevelLabels[10] = {"sell 5", "sell 4", "sell 3", "sell 2", "sell 1",
                                          "buy 5",  "buy 4",  "buy 3",  "buy 2",  "buy 1"};

// Runs the lookup with every output asked for; `web` receives how its request went. An output is
// only ever written with a non-empty text, so an empty one is one the lookup left alone. The
// limits are the board's (LimitPricesOf) for the symbol asked for and the line's previous close,
// not the lookup's own +-10%: none for a board without limits or a code no board lists.
bool Lookup(std::string& code, const Settings& settings, PrintedQuote& values,
            std::optional<std::string>& change, WebOutcome& web) {
  const std::optional<Listing> listing = ListingOf(QuoteMarketPrefix(code) + code);
  QuoteValues all;
  bool usable = PublicQuoteLookup(code, all.Outputs(), settings, nullptr, &web);
  const std::string* texts[9] = {nullptr,   &all.marketPrefix,  &all.name,
                                 &all.open, &all.previousClose, &all.price,
                                 &all.high, &all.low,           &all.time};

  values.texts[0] = code;
  for (size_t i = 1; i < 9; ++i) {
    if (!texts[i]->empty()) values.texts[i] = *texts[i];
  }
  for (size_t i = 0; i < 10; ++i) {
    if (!all.levels[i].empty()) values.levels[i] = all.levels[i];
  }
  if (!all.changeText.empty()) change = all.changeText;
  const std::optional<LimitPrices> limits =
      usable && listing ? LimitPricesOf(*listing, TextToNumber(all.previousClose)) : std::nullopt;
  if (limits) {
    values.upperLimit = limits->up;
    values.lowerLimit = limits->down;
  }
  return usable;
}

Json JsonOf(const std::optional<std::string>& gbk) { return gbk ? GbkJson(*gbk) : nullptr; }
Json JsonOf(const std::optional<double>& number) { return number ? NumberJson(*number) : nullptr; }

Json QuoteJson(const PrintedQuote& values, const std::optional<std::string>& change) {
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
  return json;
}

std::string QuoteText(const PrintedQuote& values, const std::optional<std::string>& change) {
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
  return text;
}

// Runs the lookup of `code` (GBK) and prints every output it gave.
CommandOutcome RunQuote(CommandRun& run, std::string code) {
  const std::string url = PublicQuoteUrl(code, run.settings);
  PrintedQuote values;
  std::optional<std::string> change;
  WebOutcome web;
  bool usable = Lookup(code, run.settings, values, change, web);
  CommandOutcome outcome;
  outcome.url = url;
  outcome.ok = usable;
  outcome.status = web.status;
  if (!usable) {
    outcome.error = WebFailurePhrase(web);
    if (outcome.error.empty()) outcome.error = "no usable quote line";
  } else {
    outcome.extra["quote"] = QuoteJson(values, change);
    outcome.extraText = QuoteText(values, change);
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
