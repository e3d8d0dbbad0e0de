/*
 * Turns the data service's form bodies and the quote endpoint's symbol lists into reply texts.
 * ReadDataQuery checks the key and then picks the single query named; AnswerDataRequest passes
 * that kind and code to Market::Visit, whose callback writes the body with the builders of
 * replies.h. A code that Visit does not accept becomes a 404. The quote list is split at commas
 * and each symbol is looked up in turn, and a miss gets the empty line.
 */
#include "sim/service.h"

#include "quote/quote_table.h"
#include "sim/form.h"
#include "sim/market_quotes.h"
#include "sim/replies.h"
#include "sim/universe.h"

namespace tenlevel {
namespace {

// Counts every segment of the list, including those skipped as not plain, so anything past the
// hundredth segment is dropped.
constexpr size_t kMaxSymbols = 100;

SimReply Failure(int status, const char* text, std::string kind, std::string code) {
  return SimReply{status, text, std::move(kind), std::move(code)};
}

}  // namespace

DataQuery ReadDataQuery(std::string_view accessKey, std::string_view body) {
  const std::optional<std::string> key = FormValue(body, "key");
  // The key is checked before anything else. A missing key field, an empty configured key or a
  // mismatch all answer 403.
  if (!key || accessKey.empty() || !ConstantTimeEquals(*key, accessKey)) {
    return {Failure(403, "错误：密钥无效", "-", ""), ""};
  }
  std::string kind;
  std::optional<std::string> code;
  int named = 0;
  // All four fields are looked for, not just the first one found, so that a body naming two
  // queries ("&two=1&wt=2") counts 2 and is refused below.
  for (const char* name : {"two", "wt", "da", "zb"}) {
    if (std::optional<std::string> value = FormValue(body, name)) {
      ++named;
      kind = name;
      code = std::move(value);
    }
  }
  if (named != 1) return {Failure(400, "错误：查询无效", "-", ""), ""};
  // A page field only matters alongside zb; its presence alone turns the query into a tick page.
  std::optional<std::string> page = kind == "zb" ? FormValue(body, "page") : std::nullopt;
  if (page) kind = "page";
  // named == 1 guarantees that code was set by the loop.
  return {SimReply{200, "", std::move(kind), std::move(*code)}, page.value_or("")};
}

SimReply UnknownCodeReply(std::string kind, std::string code) {
  return Failure(404, "错误：代码无效", std::move(kind), std::move(code));
}

SimReply AnswerDataRequest(Market& market, std::string_view accessKey, std::string_view body) {
  DataQuery query = ReadDataQuery(accessKey, body);
  SimReply& reply = query.reply;
  if (reply.status != 200) return reply;
  const std::string& kind = reply.kind;
  // The body is built inside the visit callback from the stock's state. The "page" kind falls
  // through to the last branch.
  const bool known = market.Visit(reply.code, [&](const StockState& stock) {
    if (kind == "two") {
      reply.body = TenLevelsReply(stock);
    } else if (kind == "wt") {
      reply.body = OrderQueueReply(stock);
    } else if (kind == "da") {
      reply.body = BigOrdersReply(stock);
    } else if (kind == "zb") {
      reply.body = TicksReply(stock);
    } else {
      reply.body = TickPageReply(stock, query.page);
    }
  });
  // If Visit does not find the code, the reply built so far is dropped, and the kind and code
  // carry over into the 404.
  if (!known) return UnknownCodeReply(reply.kind, reply.code);
  return reply;
}

std::string AnswerQuoteList(Market& market, std::string_view symbols) {
  // Index symbols are tried first, then the delisted code, then the stocks the market visits.
  return AnswerQuoteList(symbols, [&market](std::string_view symbol, std::string& out) {
    if (std::optional<std::string> line = IndexQuoteLine(market, symbol)) {
      out += *line;
      return true;
    }
    const std::optional<std::string_view> code = StockCodeOfSymbol(symbol);
    if (!code) return false;
    if (*code == kDelistedCode) {
      out += DelistedQuoteLine(market);
      return true;
    }
    return market.Visit(*code, [&out](const StockState& stock) { out += QuoteLineOf(stock); });
  });
}

std::string AnswerQuoteList(std::string_view symbols, const QuoteLineLookup& lookup) {
  std::string out;
  size_t start = 0;
  for (size_t count = 0; start < symbols.size() && count < kMaxSymbols; ++count) {
    // On the last segment find gives npos, which min clamps to the size; start then passes the end
    // and the loop stops, so a trailing comma adds no segment.
    const size_t end = std::min(symbols.find(',', start), symbols.size());
    const std::string_view symbol = symbols.substr(start, end - start);
    start = end + 1;
    if (!IsPlainSymbol(symbol)) continue;
    // A plain symbol that the lookup does not know still gets a line, the empty one.
    if (!lookup(symbol, out)) out += EmptyQuoteLine(symbol);
  }
  return out;
}

std::string HttpErrorText(int status) {
  if (status == 413) return "错误：请求过大";
  if (status == 503) return "错误：服务繁忙";
  // Every status other than 413 and 503 gets this generic text.
  return "错误：请求无效";
}

}  // namespace tenlevel
