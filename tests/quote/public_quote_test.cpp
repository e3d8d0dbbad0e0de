/*
 * Tests reading the quote endpoint's "var hq_str_<symbol>=\"...\"" reply into caller-supplied
 * QuoteOutputs pointers, as well as the change text and the ±10% limits. It also tests building
 * the lookup URL from quoteUrl or quoteHost, and running lookups over HTTPS, through a proxy, and
 * on one shared RequestSession. ReadQuoteReply writes nothing unless the line is usable, and it
 * rewrites the caller's code from the reply's symbol. PublicQuoteLookup chooses the market prefix
 * before any request, so that output changes even when the endpoint cannot be reached.
 */
#include "quote/public_quote.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "support/fixture_server.h"
#include "support/forwarding_proxy.h"
#include "support/tls_server.h"
#include "web/request_session.h"
#include "web/web_outcome.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

// Fields 1-33 of a real-world-shaped quote line (test sources are GBK, like the endpoint's text).
std::vector<std::string> QuoteFields() {
  // Fields 1–6 map to texts[0..5]. Fields 11–20 are buy volume/price pairs and fields 21–30 are
  // sell pairs. Field 32 is the time.
  return {"浦发测试", "10.50", "10.48", "10.55", "10.60", "10.40", "10.54", "10.55", "1234500",
          "13000000.00",
          // buy levels 1-5: volume, price
          "12345", "10.54", "200", "10.53", "300", "10.52", "450", "10.51", "12350", "10.50",
          // sell levels 1-5
          "100", "10.55", "250", "10.56", "399", "10.57", "400", "10.58", "501", "10.59",
          "2024-01-02", "15:00:00", "00"};
}

// Joins the fields with commas inside the quotes and ends the line with ";\n".
std::string QuoteReply(const std::string& symbol, const std::vector<std::string>& fields) {
  std::string line = "var hq_str_" + symbol + "=\"";
  for (size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "," : "") + fields[i];
  return line + "\";\n";
}

// Every output, each starting as "untouched".
struct AllOutputs {
  std::string texts[9];  // fields 1-6, change text, field 32, market prefix
  std::string levels[10];
  double upper = -1;
  double lower = -1;
  QuoteOutputs outputs;

  // The outputs point into this object's own arrays. A copy would still write into the original,
  // so each test builds one in place.
  AllOutputs() {
    for (std::string& text : texts) text = "untouched";
    for (std::string& level : levels) level = "untouched";
    // The empty braces stand for the ten level slots, which the loop below fills.
    outputs = {&texts[0], &texts[1], &texts[2], &texts[3], &texts[4], &texts[5],
               &texts[6], &texts[7], &texts[8], {},        &upper,    &lower};
    for (size_t i = 0; i < 10; ++i) outputs.levels[i] = &levels[i];
  }
};

TEST(PublicQuoteTest, ReadsEveryOutputOfAFullLine) {
  AllOutputs all;
  std::string code = "600123";
  // Only the text after the last marker counts.
  const std::string reply = "var hq_str_sz000001=\"x\";\n" + QuoteReply("sh600124", QuoteFields());
  // The reply's symbol sh600124 rewrites code to 600124, so the lookup follows the code the
  // endpoint uses.
  ASSERT_TRUE(ReadQuoteReply(reply, code, all.outputs));
  EXPECT_EQ(code, "600124");
  const std::string texts[9] = {"浦发测试", "10.50",  "10.48",    "10.55",    "10.60",
                                "10.40",    "涨0.7%", "15:00:00", "untouched"};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(all.texts[i], texts[i]) << i;
  // Sell side from the fifth level down, then the buy side from the fifth level down.
  const std::string levels[10] = {"10.59    5", "10.58    4",   "10.57    4", "10.56    3",
                                  "10.55    1", "10.50    124", "10.51    5", "10.52    3",
                                  "10.53    2", "10.54    123"};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(all.levels[i], levels[i]) << i;
  EXPECT_DOUBLE_EQ(all.upper, 11.528);  // 10.48f = 10.4799995...
  // Both limits come from the previous close (field 3): 10.48 × 1.1 = 11.528 and 10.48 × 0.9 =
  // 9.432.
  EXPECT_DOUBLE_EQ(all.lower, 9.432);
}

TEST(PublicQuoteTest, LinesThatAreNotUsableChangeNothing) {
  std::vector<std::string> short33 = QuoteFields();
  short33.pop_back();
  const struct {
    const char* name;
    std::string reply;
  } cases[] = {
      {"33 fields", QuoteReply("sh600124", short33)},
      {"empty quote", "var hq_str_sh600124=\"\";\n"},
      {"no marker", "<html>not found</html>"},
      {"empty reply", ""},
      {"commas but no marker", std::string(100, ',')},
  };
  // A rejected reply leaves code, every text, every level and the limits exactly as they were.
  for (const auto& c : cases) {
    AllOutputs all;
    std::string code = "600123";
    EXPECT_FALSE(ReadQuoteReply(c.reply, code, all.outputs)) << c.name;
    EXPECT_EQ(code, "600123") << c.name;
    for (const std::string& text : all.texts) EXPECT_EQ(text, "untouched") << c.name;
    for (const std::string& level : all.levels) EXPECT_EQ(level, "untouched") << c.name;
    EXPECT_EQ(all.upper, -1) << c.name;
  }
}

TEST(PublicQuoteTest, EmptyFieldsAndAZeroPreviousClose) {
  {
    // No name: the plain fields, the change text and the time, but no levels and no limits.
    std::vector<std::string> fields = QuoteFields();
    // The name emptied here is field 1.
    fields[0] = "";
    // An empty field leaves only its own output untouched; texts[4] stays as it was.
    fields[4] = "";  // the high
    AllOutputs all;
    std::string code = "600123";
    ASSERT_TRUE(ReadQuoteReply(QuoteReply("sh600123", fields), code, all.outputs));
    const std::string texts[9] = {"untouched", "10.50",  "10.48",    "10.55",    "untouched",
                                  "10.40",     "涨0.7%", "15:00:00", "untouched"};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(all.texts[i], texts[i]) << i;
    for (const std::string& level : all.levels) EXPECT_EQ(level, "untouched");
    EXPECT_EQ(all.upper, -1);
    EXPECT_EQ(all.lower, -1);
  }
  {
    // A suspended stock: no previous close, so no change text; the limits come out 0.
    std::vector<std::string> fields = QuoteFields();
    // A previous close of 0.00 gives limits of 0 × 1.1 and 0 × 0.9.
    fields[2] = "0.00";
    AllOutputs all;
    std::string code = "600123";
    ASSERT_TRUE(ReadQuoteReply(QuoteReply("sh600123", fields), code, all.outputs));
    EXPECT_EQ(all.texts[6], "untouched");
    EXPECT_EQ(all.upper, 0);
    EXPECT_EQ(all.lower, 0);
  }
  {
    // An empty symbol leaves the code; a symbol's other characters are dropped.
    std::vector<std::string> fields = QuoteFields();
    AllOutputs all;
    std::string code = "x";
    // The reply is still accepted, but code stays "x".
    ASSERT_TRUE(ReadQuoteReply(QuoteReply("", fields), code, all.outputs));
    EXPECT_EQ(code, "x");
  }
}

// The change is (price − previous close) / previous close, shown to one decimal with 涨 or 跌. For
// example, (10.55 − 10.48) / 10.48 = 0.67% gives 涨0.7%, and −0.48 / 10.48 = −4.58% gives 跌4.6%.
// Whole results drop the ".0" (涨10%), and anything that rounds to zero reads "0%". A zero, empty
// or non-numeric input on either side gives no text.
TEST(PublicQuoteTest, ChangeText) {
  const struct {
    const char* previousClose;
    const char* price;
    const char* text;  // null: no change text
  } cases[] = {
      {"10.48", "10.55", "涨0.7%"}, {"10.48", "10.49", "涨0.1%"}, {"10.48", "10.00", "跌4.6%"},
      {"10.48", "10.48", "0%"},     {"10.48", "10.4804", "0%"},   {"10.48", "10.4752", "0%"},
      {"10.00", "11.00", "涨10%"},  {"0", "10.55", nullptr},      {"0.00", "10.55", nullptr},
      {"", "10.55", nullptr},       {"abc", "10.55", nullptr},    {"10.48", "0.00", nullptr},
      {"10.48", "", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string> text = QuoteChangeText(c.previousClose, c.price);
    if (c.text == nullptr) {
      EXPECT_FALSE(text) << c.previousClose << " " << c.price;
    } else {
      EXPECT_EQ(text.value_or("none"), c.text) << c.previousClose << " " << c.price;
    }
  }
}

TEST(PublicQuoteTest, LimitsUseASinglePrecisionBase) {
  std::vector<std::string> fields = QuoteFields();
  // The previous close 10.05 should give limits of 11.055 and 9.045.
  fields[2] = "10.05";
  AllOutputs all;
  std::string code = "600123";
  ASSERT_TRUE(ReadQuoteReply(QuoteReply("sh600123", fields), code, all.outputs));
  EXPECT_DOUBLE_EQ(all.upper, 11.055);
  EXPECT_DOUBLE_EQ(all.lower, 9.045);
}

// Codes starting with 6 or 5 get "sh", 920371 gets "bj", and the rest get "sz". Even "sh600123"
// gets "sz". An empty code leaves the prefix untouched. The code is percent-encoded, covering "/",
// "?", "#", CR/LF, spaces, "@" and the source's GBK bytes. It cannot change the path, add a header
// or name another host. The server always answers sh600123, so code always ends as 600123.
TEST(PublicQuoteTest, RequestsTheCodesListAndCannotBeSteered) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = QuoteReply("sh600123", QuoteFields());
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  const Settings settings{"", "", "127.0.0.1:" + std::to_string(server.Port()), ""};
  const struct {
    std::string code;
    const char* target;
    const char* prefix;  // null: output 9 untouched
  } cases[] = {
      {"600123", "/list=sh600123", "sh"},
      {"000001", "/list=sz000001", "sz"},
      {"510300", "/list=sh510300", "sh"},  // a Shanghai fund
      {"920371", "/list=bj920371", "bj"},  // a Beijing stock
      {"sh600123", "/list=szsh600123", "sz"},
      {"", "/list=", nullptr},
      {"6/../x?y=1#z", "/list=sh6%2F..%2Fx%3Fy%3D1%23z", "sh"},
      {"1 2\r\nX: 1", "/list=sz1%202%0D%0AX%3A%201", "sz"},
      {"中", "/list=sz%D6%D0", "sz"},
      {"@evil:1", "/list=sz%40evil%3A1", "sz"},
  };
  for (const auto& c : cases) {
    std::string code = c.code;
    std::string prefix = "untouched";
    QuoteOutputs outputs;
    outputs.marketPrefix = &prefix;
    EXPECT_TRUE(PublicQuoteLookup(code, outputs, settings)) << c.target;
    EXPECT_EQ(server.Requests().back().method, "GET");
    EXPECT_EQ(server.Requests().back().target, c.target);
    EXPECT_EQ(prefix, c.prefix != nullptr ? c.prefix : "untouched") << c.target;
    EXPECT_EQ(code, "600123") << c.target;
    // The URL that PublicQuoteUrl builds matches the target the server actually saw.
    EXPECT_EQ(PublicQuoteUrl(c.code, settings), "http://" + settings.quoteHost + c.target);
  }
}

TEST(PublicQuoteTest, BaseUrlFromQuoteUrlOrQuoteHost) {
  const struct {
    const char* quoteHost;
    const char* quoteUrl;
    const char* base;
  } cases[] = {
      {"127.0.0.1:8080", "", "http://127.0.0.1:8080/"},
      {"quotes.example", "", "http://quotes.example/"},
      {"ignored:1", "https://quotes.example/", "https://quotes.example/"},
      {"", "https://quotes.example", "https://quotes.example/"},
      {"", "https://[::1]:8443", "https://[::1]:8443/"},
      {"", "https://quotes.example/api/", "https://quotes.example/api/"},
      {"", "https://quotes.example/hq", "https://quotes.example/hq/"},
      {"", "https://quotes.example/api?", "https://quotes.example/api?"},
      {"https://quotes.example:443", "", "https://quotes.example:443/"},
  };
  for (const auto& c : cases) {
    Settings settings{"", "", c.quoteHost, ""};
    settings.quoteUrl = c.quoteUrl;
    EXPECT_EQ(QuoteBaseUrl(settings), c.base) << c.quoteHost << " " << c.quoteUrl;
    EXPECT_EQ(PublicQuoteUrl("600123", settings), std::string(c.base) + "list=sh600123");
  }
}

// Without the CA file, the handshake fails as "certificate not trusted" before any request reaches
// the server. SetWebCaFile is process-wide, so it is cleared again right after use.
TEST(PublicQuoteTest, HttpsQuoteUrlIsVerifiedWithTheCaFile) {
  TlsServer tls([](const std::string& target) {
    return TlsReply{target == "/list=sh600123" ? QuoteReply("sh600123", QuoteFields()) : ""};
  });
  ASSERT_TRUE(tls.Ok());
  Settings settings{"", "", "127.0.0.1:1", ""};
  settings.quoteUrl = tls.Url();
  std::string code = "600123";
  std::string change;
  QuoteOutputs outputs;
  outputs.changeText = &change;

  WebOutcome outcome;
  EXPECT_FALSE(PublicQuoteLookup(code, outputs, settings, nullptr, &outcome));
  EXPECT_EQ(WebFailurePhrase(outcome), "certificate not trusted");
  EXPECT_EQ(tls.RequestCount(), 0);

  SetWebCaFile(tls.CaFile());
  EXPECT_TRUE(PublicQuoteLookup(code, outputs, settings));
  SetWebCaFile("");
  EXPECT_EQ(change, "涨0.7%");
  EXPECT_EQ(tls.RequestCount(), 1);
}

// http_proxy is honoured both with and without a shared session. SetWebProxy("none") bypasses it,
// so the proxy forwards two requests while the server sees three.
TEST(PublicQuoteTest, LookupsTakeTheProxyRoute) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = QuoteReply("sh600123", QuoteFields());
    return reply;
  });
  ForwardingProxy proxy;
  ASSERT_TRUE(server.Ok() && proxy.Ok());
  const Settings settings{"", "", "127.0.0.1:" + std::to_string(server.Port()), ""};
  setenv("http_proxy", proxy.Url().c_str(), 1);
  RequestSession session;
  for (RequestSession* shared : {static_cast<RequestSession*>(nullptr), &session}) {
    std::string code = "600123";
    EXPECT_TRUE(PublicQuoteLookup(code, {}, settings, shared));
  }
  SetWebProxy("none");
  std::string code = "600123";
  EXPECT_TRUE(PublicQuoteLookup(code, {}, settings));
  SetWebProxy("");
  unsetenv("http_proxy");
  const std::string url = PublicQuoteUrl("600123", settings);
  EXPECT_EQ(proxy.Forwarded(), (std::vector<std::string>{url, url}));
  EXPECT_EQ(server.RequestCount(), 3u);
}

// The port is closed, so only texts[8], the prefix chosen before the request, changes.
TEST(PublicQuoteTest, UnreachableEndpointChangesOnlyThePrefix) {
  FixtureServer closed;
  const Settings settings{"", "", "127.0.0.1:1", ""};
  AllOutputs all;
  std::string code = "600123";
  EXPECT_FALSE(PublicQuoteLookup(code, all.outputs, settings));
  EXPECT_EQ(code, "600123");
  EXPECT_EQ(all.texts[8], "sh");
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(all.texts[i], "untouched") << i;
}

// All 1000 lookups on the same RequestSession reuse a single connection, and each one still reads
// its reply fully.
TEST(PublicQuoteTest, ThousandLookupsShareOneConnection) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = QuoteReply("sh600123", QuoteFields());
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  const Settings settings{"", "", "127.0.0.1:" + std::to_string(server.Port()), ""};
  RequestSession session;
  int usable = 0;
  for (int i = 0; i < 1000; ++i) {
    std::string code = "600123";
    std::string change;
    QuoteOutputs outputs;
    outputs.changeText = &change;
    usable += PublicQuoteLookup(code, outputs, settings, &session) && change == "涨0.7%";
  }
  EXPECT_EQ(usable, 1000);
  EXPECT_EQ(server.RequestCount(), 1000u);
  EXPECT_EQ(server.ConnectionCount(), 1);
}

}  // namespace
}  // namespace tenlevel
