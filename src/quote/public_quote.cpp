// PublicQuoteLookup: one GET of the public quote endpoint and what is read from its quote line.

#include "quote/public_quote.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "market/market_table.h"
#include "market/stock_code.h"
#include "replies/quote_lines.h"
#include "text/text.h"
#include "web/com_web_request.h"
#include "web/url.h"

namespace tenlevel {
namespace {

constexpr size_t kUsableFieldCount = 34;
constexpr size_t kNameField = 1;
constexpr size_t kFirstPlainField = 1;  // fields 1-6 go to outputs 1-6 as received
constexpr size_t kPreviousCloseField = 3;
constexpr size_t kPriceField = 4;
constexpr size_t kTimeField = 32;
// Price fields of the ten level texts, in output order: the sell side from the fifth level down to
// the first, then the buy side from the fifth level down to the first. Each level's volume is the
// field before its price.
constexpr size_t kLevelPriceFields[10] = {30, 28, 26, 24, 22, 20, 18, 16, 14, 12};

void Store(std::string* output, std::string_view field) {
  if (output != nullptr && !field.empty()) *output = field;
}

// "P    lots": the price as received, four spaces, the volume in shares as whole lots of 100.
std::string LevelText(std::string_view volume, std::string_view price) {
  return std::string(price) + "    " + NumberToText(RoundTo(TextToInt(volume) / 100.0));
}

std::string DigitsOf(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

// The request of a lookup of `url` (ComRequest's), kept per thread for the last URL and stage
// time-out it was made for: a tick fill asks for one URL a thousand times in a row, and composing
// its header lines took a sixth of a lookup's own work. The caller sets the session, sends the
// request and clears the session again before the next lookup on the thread.
HttpRequest& QuoteRequestFor(const std::string& url) {
  thread_local std::optional<std::pair<std::string, std::optional<long>>> madeFor;
  thread_local HttpRequest request;
  std::pair<std::string, std::optional<long>> key{url, StageTimeoutMilliseconds(0)};
  if (madeFor != key) {
    request = ComRequest(url);
    madeFor = std::move(key);
  }
  return request;
}

}  // namespace

std::string QuoteMarketPrefix(std::string_view code) {
  if (code.empty()) return {};
  // "sz" for everything not starting with 6 could only fail for Shanghai's funds and B shares and
  // for Beijing's stocks: those codes go to the exchange that lists them.
  if (IsStockCode(code)) {
    const std::optional<Listing> listing = ListingOf(code);
    if (listing && listing->exchange != Exchange::kShenzhen) {
      return std::string(MarketPrefix(listing->exchange));
    }
  }
  return code.front() == '6' ? "sh" : "sz";
}

std::string QuoteListSymbol(std::string_view codeOrSymbol) {
  if (IsStockCode(codeOrSymbol)) return QuoteMarketPrefix(codeOrSymbol) + std::string(codeOrSymbol);
  if (codeOrSymbol.size() == 8 && ListingOf(codeOrSymbol)) return std::string(codeOrSymbol);
  return {};
}

std::string QuoteBaseUrl(const Settings& settings) {
  std::string base = settings.quoteUrl;
  // A quote host written as a URL is taken as one rather than put behind a second scheme.
  if (base.empty() && settings.quoteHost.find("://") != std::string::npos)
    base = settings.quoteHost;
  if (base.empty()) return "http://" + settings.quoteHost + "/";
  // "list=" is a name inside the base's folder: "https://h/hq" means the folder /hq/. A base that
  // ends in a query ("...?q=") is taken as written.
  if (base.back() != '/' && base.find('?') == std::string::npos) base += '/';
  return base;
}

std::string PublicQuoteUrl(std::string_view code, const Settings& settings) {
  return QuoteBaseUrl(settings) + "list=" + QuoteMarketPrefix(code) + PercentEncode(code);
}

std::optional<std::string> QuoteChangeText(std::string_view previousClose, std::string_view price) {
  const double base = TextToNumber(previousClose);
  const double now = TextToNumber(price);
  if (base == 0 || now == 0 || !std::isfinite(base) || !std::isfinite(now)) return std::nullopt;
  // The word follows the sign of the number shown, so the two can never disagree.
  const double percent = RoundTo((now - base) / base, 3) * 100;
  if (percent == 0) return "0%";
  return (percent > 0 ? "涨" : "跌") + NumberToText(std::fabs(percent)) + "%";
}

bool ReadQuoteReply(std::string_view reply, std::string& code, const QuoteOutputs& outputs) {
  const std::vector<std::string_view> fields = ReadQuoteLineFields(reply);
  if (fields.size() < kUsableFieldCount) return false;

  if (!fields[0].empty()) code = DigitsOf(fields[0]);
  std::string* plainOutputs[] = {outputs.field1, outputs.field2, outputs.previousClose,
                                 outputs.price,  outputs.field5, outputs.field6};
  for (size_t i = 0; i < std::size(plainOutputs); ++i) {
    Store(plainOutputs[i], fields[kFirstPlainField + i]);
  }
  if (!fields[kNameField].empty()) {
    for (size_t i = 0; i < std::size(kLevelPriceFields); ++i) {
      const size_t priceField = kLevelPriceFields[i];
      if (outputs.levels[i] != nullptr) {
        *outputs.levels[i] = LevelText(fields[priceField - 1], fields[priceField]);
      }
    }
    // The limits are taken from the previous close narrowed to single precision, then computed
    // in double precision.
    const double base = TextToFloat(fields[kPreviousCloseField]);
    if (outputs.upperLimit != nullptr) *outputs.upperLimit = RoundTo(base + base * 0.1, 3);
    if (outputs.lowerLimit != nullptr) *outputs.lowerLimit = RoundTo(base - base * 0.1, 3);
  }
  Store(outputs.field32, fields[kTimeField]);
  std::optional<std::string> change =
      QuoteChangeText(fields[kPreviousCloseField], fields[kPriceField]);
  if (change && outputs.changeText != nullptr) *outputs.changeText = std::move(*change);
  return true;
}

bool PublicQuoteLookup(std::string& code, const QuoteOutputs& outputs, const Settings& settings,
                       RequestSession* session, WebOutcome* outcome) {
  if (!code.empty() && outputs.marketPrefix != nullptr) {
    *outputs.marketPrefix = QuoteMarketPrefix(code);
  }
  HttpRequest& request = QuoteRequestFor(PublicQuoteUrl(code, settings));
  request.session = session;
  HttpReply reply = SendRequest(request);
  request.session = nullptr;
  if (outcome != nullptr) *outcome = std::move(reply.outcome);
  return ReadQuoteReply(BytesToText(reply.body), code, outputs);
}

QuoteOutputs QuoteValues::Outputs() {
  QuoteOutputs outputs;
  outputs.field1 = &name;
  outputs.field2 = &open;
  outputs.previousClose = &previousClose;
  outputs.price = &price;
  outputs.field5 = &high;
  outputs.field6 = &low;
  outputs.changeText = &changeText;
  outputs.field32 = &time;
  outputs.marketPrefix = &marketPrefix;
  for (int i = 0; i < 10; ++i) outputs.levels[i] = &levels[i];
  outputs.upperLimit = &upperLimit;
  outputs.lowerLimit = &lowerLimit;
  return outputs;
}

}  // namespace tenlevel
