#include "quote/quote_fetch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stop_token>
#include <string>
#include <vector>

#include "runtime/worker_context.h"
#include "support/fixture_server.h"
#include "text/text.h"

namespace tenlevel {
namespace {

std::string LineOf(std::string_view symbol) {
  return "var hq_str_" + std::string(symbol) +
         "=\"名称,10.50,10.48,10.55,10.60,10.40,10.54,10.55,1234500,13000000.00,"
         "100,10.54,200,10.53,300,10.52,400,10.51,500,10.50,"
         "100,10.55,200,10.56,300,10.57,400,10.58,500,10.59,2024-01-02,15:00:00,00\";\n";
}

// The symbols of a "/list=" target.
std::vector<std::string> SymbolsOf(const std::string& target) {
  return Split(TextAfterLast(target, "/list="), ",");
}

// `count` six-digit codes from `first` on.
std::vector<std::string> Codes(int count, int first = 600000) {
  std::vector<std::string> codes;
  for (int i = 0; i < count; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", first + i);
    codes.push_back(code);
  }
  return codes;
}

// Answers every symbol with a whole line, except: requests that ask for sz000500 get HTTP 500,
// and sh600404 is left out of the reply.
struct QuoteFetchTest : ::testing::Test {
  FixtureServer server{[](const FixtureRequest& request) {
    FixtureReply reply;
    for (const std::string& symbol : SymbolsOf(request.target)) {
      if (symbol == "sz000500") reply.status = 500;
      if (symbol != "sh600404") reply.body += LineOf(symbol);
    }
    return reply;
  }};
  Settings settings{"http://127.0.0.1:1/", "S3cretKey0000000A",
                    "127.0.0.1:" + std::to_string(server.Port()), ""};
};

TEST_F(QuoteFetchTest, AHundredSymbolsPerRequestOnOneConnection) {
  ASSERT_TRUE(server.Ok());
  const std::vector<std::string> codes = Codes(250);
  const QuoteFetch fetch = FetchQuoteRows(codes, settings);
  EXPECT_TRUE(fetch.Answered());
  ASSERT_EQ(server.RequestCount(), 3u);
  EXPECT_EQ(server.ConnectionCount(), 1);
  const std::vector<FixtureRequest> requests = server.Requests();
  const size_t sizes[] = {100, 100, 50};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_EQ(SymbolsOf(requests[i].target).size(), sizes[i]);
    EXPECT_EQ(fetch.batches[i].codes.size(), sizes[i]);
    EXPECT_EQ(fetch.batches[i].outcome.status, 200);
  }
  EXPECT_EQ(requests[0].target.substr(0, 30), "/list=sh600000,sh600001,sh6000");
  EXPECT_EQ(SymbolsOf(requests[2].target).back(), "sh600249");
  ASSERT_EQ(fetch.rows.size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(fetch.rows[i].code, codes[i]);
    EXPECT_EQ(fetch.rows[i].state, QuoteState::kOk) << codes[i];
  }
}

TEST_F(QuoteFetchTest, AFailedBatchIsNeverNoData) {
  ASSERT_TRUE(server.Ok());
  std::vector<std::string> codes = Codes(100);                            // answered
  for (const std::string& code : Codes(100, 450)) codes.push_back(code);  // holds 000500
  codes.push_back("600404");                                              // left out of its reply
  const QuoteFetch fetch = FetchQuoteRows(codes, settings);
  EXPECT_FALSE(fetch.Answered());
  ASSERT_EQ(fetch.batches.size(), 3u);
  EXPECT_EQ(fetch.batches[0].failure, "");
  EXPECT_EQ(fetch.batches[1].failure, "HTTP 500");
  EXPECT_EQ(fetch.batches[1].outcome.status, 500);
  EXPECT_EQ(fetch.batches[2].failure, "the reply lacks sh600404");
  EXPECT_EQ(fetch.rows[0].state, QuoteState::kOk);
  EXPECT_EQ(fetch.rows[100].state, QuoteState::kFailed);
  EXPECT_EQ(fetch.rows[200].state, QuoteState::kFailed);
  EXPECT_EQ(server.ConnectionCount(), 1);  // a failed batch does not stop the next
}

TEST_F(QuoteFetchTest, RepeatedCodesAreAskedOnce) {
  ASSERT_TRUE(server.Ok());
  const QuoteFetch fetch = FetchQuoteRows({"600123", "000001", "600123"}, settings);
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].target, "/list=sh600123,sz000001");
  ASSERT_EQ(fetch.rows.size(), 3u);
  EXPECT_EQ(fetch.rows[2], fetch.rows[0]);
  EXPECT_EQ(fetch.rows[1].symbol, "sz000001");
}

TEST_F(QuoteFetchTest, NothingIsSentForABadCodeOrAStoppedWorker) {
  ASSERT_TRUE(server.Ok());
  for (const std::string bad :
       {"60012", "6001234", "60012a", "sh6001", "600123,sz00", "../x", ""}) {
    const QuoteFetch fetch = FetchQuoteRows({"600123", bad}, settings);
    EXPECT_EQ(fetch.refusal, "not a six-digit code or market symbol: " + bad);
    EXPECT_TRUE(fetch.rows.empty());
    EXPECT_FALSE(fetch.Answered());
  }
  const QuoteFetch none = FetchQuoteRows({}, settings);
  EXPECT_TRUE(none.Answered());
  EXPECT_TRUE(none.batches.empty());

  std::stop_source stop;
  stop.request_stop();
  WorkerScope scope(stop.get_token());
  const QuoteFetch cancelled = FetchQuoteRows(Codes(150), settings);
  ASSERT_EQ(cancelled.batches.size(), 2u);
  for (const QuoteBatch& batch : cancelled.batches) EXPECT_EQ(batch.failure, "cancelled");
  EXPECT_EQ(cancelled.rows[149].state, QuoteState::kFailed);
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(QuoteFetch, UnreachableEndpointFailsEveryBatch) {
  RefusingPort port;
  ASSERT_TRUE(port.Ok());
  Settings settings{"http://127.0.0.1:1/", "S3cretKey0000000A", "", ""};
  settings.quoteUrl = port.BaseUrl();
  const QuoteFetch fetch = FetchQuoteRows(Codes(101), settings);
  ASSERT_EQ(fetch.batches.size(), 2u);
  for (const QuoteBatch& batch : fetch.batches) EXPECT_EQ(batch.failure, "connection refused");
  EXPECT_EQ(fetch.batches[1].url, port.BaseUrl() + "list=sh600100");
}

TEST(QuoteFetch, ListUrls) {
  Settings settings{"http://127.0.0.1:1/", "S3cretKey0000000A", "quotes.test:8080", ""};
  EXPECT_EQ(QuoteListUrl({"600123", "000001", "300750"}, settings),
            "http://quotes.test:8080/list=sh600123,sz000001,sz300750");
  EXPECT_EQ(QuoteListUrl({"600123", "60012/"}, settings), "");
  EXPECT_EQ(QuoteListUrl({}, settings), "");
  settings.quoteUrl = "https://q.test";
  EXPECT_EQ(QuoteListUrl({"600123"}, settings), "https://q.test/list=sh600123");
}

}  // namespace
}  // namespace tenlevel
