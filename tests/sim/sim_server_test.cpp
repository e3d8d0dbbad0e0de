// The service over HTTP, in-process on a loopback port the OS chooses, in frozen mode.

#include <algorithm>
#include "sim/sim_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "text/text.h"
#include "market/market_table.h"
#include "sim/universe.h"

namespace tenlevel {
namespace {

constexpr const char* kKey = "testKey0123456789";

class SimServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SimServerOptions options;
    options.accessKey = kKey;
    options.seed = 1;
    options.frozen = true;
    options.log = [this](std::string_view line) {
      std::lock_guard lock(logMutex_);
      log_.emplace_back(line);
    };
    server_ = std::make_unique<SimServer>(std::move(options));
    port_ = server_->Start("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    client.set_tcp_nodelay(true);
    return client;
  }

  // Status and body of a data-service POST.
  std::pair<int, std::string> Post(const std::string& body) const {
    httplib::Client client = Client();
    const httplib::Result result = client.Post("/", body, "application/x-www-form-urlencoded");
    if (!result) return {0, ""};
    return {result->status, result->body};
  }

  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  // The log outlives the server, which may still be logging a request the client has finished.
  std::mutex logMutex_;
  std::vector<std::string> log_;
  std::unique_ptr<SimServer> server_;
  int port_ = 0;
};

TEST_F(SimServerTest, AnswersTheFiveQueriesAndRepeatsThemWhenFrozen) {
  const std::string key = std::string("&key=") + kKey;
  for (const std::string& query :
       std::vector<std::string>{"&two=600123", "&wt=600123", "&da=600123", "&zb=600123",
                                "&zb=600123&page=2", "&two=%36%30%30%31%32%33"}) {
    SCOPED_TRACE(query);
    const auto [status, body] = Post(query + key);
    EXPECT_EQ(status, 200);
    EXPECT_NE(body.find('|'), std::string::npos);
    EXPECT_EQ(Post(query + key).second, body);
  }
  // Field order does not matter; the client's percent-encoded code is decoded.
  EXPECT_EQ(Post(key + "&two=600123").second, Post("&two=%36%30%30123" + key).second);
}

TEST_F(SimServerTest, ErrorsAnswerAShortTextTheClientParsesIntoNothing) {
  const std::string key = std::string("&key=") + kKey;
  struct Case {
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"&two=600123", 403},
      {"&two=600123&key=", 403},
      {"&two=600123&key=testKey012345678", 403},
      {"&two=600123&key=testKey01234567890", 403},
      {"&two=600123&key=TESTKEY0123456789", 403},
      {"", 403},
      {"garbage\x01\xff", 403},
      {key, 400},
      {"&xx=600123" + key, 400},
      {"&two=600123&wt=600123" + key, 400},
      {"&two=999999" + key, 404},
      {"&two=60012" + key, 404},
      {"&wt=" + key, 404},
      {"&da=6001234" + key, 404},
      {"&zb=abcdef&page=1" + key, 404},
      {"&two=600123%00" + key, 404},
      {"&two=%D6%D0%CE%C4" + key, 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto [status, body] = Post(c.body);
    EXPECT_EQ(status, c.status);
    EXPECT_FALSE(body.empty());
    EXPECT_LT(body.size(), 40u);
    EXPECT_EQ(body.find_first_of("|,/[]^"), std::string::npos);
    EXPECT_EQ(Split(body, "|").size(), 1u);  // the client's cut finds no separator either
  }
}

TEST_F(SimServerTest, BodiesOver8KiBAreRefused) {
  const std::string query = std::string("&two=600123&key=") + kKey + "&pad=";
  const std::string fits = query + std::string(8192 - query.size(), 'x');
  const std::string tooLong = fits + "x";
  EXPECT_EQ(Post(fits).first, 200);
  const auto [status, body] = Post(tooLong);
  EXPECT_EQ(status, 413);
  EXPECT_EQ(body.find('|'), std::string::npos);
}

TEST_F(SimServerTest, QuoteListAgreesWithTheTenLevels) {
  httplib::Client client = Client();
  const httplib::Result result = client.Get("/list=sh600123,sz000001,sz600123,sh999999,x%22y");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  const std::vector<std::string> lines = Split(result->body, "\n");
  ASSERT_EQ(lines.size(), 4u);  // the symbol with a quote is left out
  EXPECT_EQ(lines[2], "var hq_str_sz600123=\"\";");
  EXPECT_EQ(lines[3], "var hq_str_sh999999=\"\";");
  const std::pair<const char*, const std::string*> stocks[] = {{"600123", &lines[0]},
                                                               {"000001", &lines[1]}};
  for (const auto& [code, line] : stocks) {
    const std::string reply = Post(std::string("&two=") + code + "&key=" + kKey).second;
    const std::vector<std::string> quote = Split(TextBefore(reply, "|"), ",");
    const std::vector<std::string> bids = Split(TextBetween(reply, "|", "["), ",");
    const std::vector<std::string> asks = Split(TextAfterLast(reply, "]"), ",");
    const std::vector<std::string> fields =
        Split(Replace(TextAfterLast(*line, "hq_str_"), "=\"", ","), ",");
    ASSERT_EQ(fields.size(), 34u);
    EXPECT_EQ(fields[0], QuoteSymbolOf(code));
    EXPECT_EQ(fields[1], quote[1]);
    EXPECT_EQ(fields[3], quote[2]);
    EXPECT_EQ(fields[4], quote[6]);
    EXPECT_EQ(fields[12] + "/" + IntToText(TextToInt(fields[11]) / 100), bids[0]);
    EXPECT_EQ(fields[22] + "/" + IntToText(TextToInt(fields[21]) / 100), asks[0]);
  }
  EXPECT_EQ(client.Get("/list=")->body, "");
}

TEST_F(SimServerTest, BadRequestsGetErrorsAndTheLogNeverShowsTheKey) {
  {
    httplib::Client client = Client();
    EXPECT_EQ(client.Get("/")->status, 404);
    EXPECT_EQ(client.Post("/other", "&two=600123", "text/plain")->status, 404);
    EXPECT_EQ(client.Delete("/")->status, 404);
  }
  Post(std::string("&two=600123&key=") + kKey);
  Post("&two=600123&key=wrongKeyValue");
  server_->Stop();  // a line is written after its reply; stopping waits for the last one
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 5u);
  // A line is written after its reply, so lines of back-to-back requests may swap places.
  auto count = [&log](const char* prefix) {
    return std::count_if(log.begin(), log.end(),
                         [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("GET - - 404 "), 1);
  EXPECT_EQ(count("POST two 600123 200 "), 1);
  EXPECT_EQ(count("POST - - 403 "), 1);
  for (const std::string& line : log) {
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    EXPECT_EQ(line.find("wrongKeyValue"), std::string::npos) << line;
  }
}

// A raw connection: sends `bytes` and returns what the server answers before closing (or "").
std::string RawExchange(int port, const std::string& bytes) {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    shutdown(sock, SHUT_WR);
    char buffer[4096];
    for (ssize_t n; (n = recv(sock, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
  }
  close(sock);
  return reply;
}

TEST_F(SimServerTest, GarbageAndHugeHeadersDoNotHurtOthers) {
  const std::string cases[] = {
      "GARBAGE\r\n\r\n",
      std::string(50000, '\xff'),
      "GET /list=sh600123 HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100000, 'a') + "\r\n\r\n",
      "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999\r\n\r\n",
      "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n&two=",  // cut short
      "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
  };
  for (const std::string& bytes : cases) {
    const std::string reply = RawExchange(port_, bytes);
    EXPECT_EQ(reply.find("200 OK"), std::string::npos) << reply.substr(0, 80);
  }
  EXPECT_EQ(Post(std::string("&two=600123&key=") + kKey).first, 200);
}

// Connections that send half a request and then nothing must not starve the pool.
TEST_F(SimServerTest, SlowClientsDoNotBlockOthers) {
  std::vector<int> slow;
  for (int i = 0; i < 40; ++i) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string partial = "POST / HTTP/1.1\r\nHost: x\r\n";
    send(sock, partial.data(), partial.size(), MSG_NOSIGNAL);
    slow.push_back(sock);
  }
  // Shorter than the server's 5 s read time-out, so this fails if it waits behind them.
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(4, 0);
  client.set_connection_timeout(4, 0);
  const httplib::Result result =
      client.Post("/", std::string("&two=600123&key=") + kKey, "application/x-www-form-urlencoded");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  for (int sock : slow) close(sock);
}

TEST_F(SimServerTest, TheBatchCodesInParallel) {
  const std::vector<std::string>& codes = BatchCodes();
  std::vector<std::string> first(codes.size());
  std::vector<int> failures(codes.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < codes.size(); ++i) {
    threads.emplace_back([&, i] {
      httplib::Client client = Client();  // one keep-alive connection per thread
      client.set_keep_alive(true);
      const std::string body = "&two=" + codes[i] + "&key=" + kKey;
      for (int n = 0; n < 20; ++n) {
        const httplib::Result result = client.Post("/", body, "application/x-www-form-urlencoded");
        if (!result || result->status != 200) {
          ++failures[i];
          continue;
        }
        if (n == 0) first[i] = result->body;
        if (result->body != first[i]) ++failures[i];  // frozen: always the same
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(failures[i], 0) << codes[i];
    const std::vector<std::string> quote = Split(TextBefore(first[i], "|"), ",");
    ASSERT_EQ(quote.size(), 9u) << codes[i];
    EXPECT_EQ(quote[0], codes[i]);
    EXPECT_EQ(Split(TextBetween(first[i], "|", "["), ",").size(), 10u);
  }
}

TEST(SimServerStartTest, PortInUseAndRepeatedStartFail) {
  SimServerOptions options;
  options.accessKey = kKey;
  options.frozen = true;
  SimServer first(options);
  const int port = first.Start("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  EXPECT_EQ(first.Start("127.0.0.1", 0), -1);
  SimServer second(options);
  EXPECT_EQ(second.Start("127.0.0.1", port), -1);
  first.Stop();
  first.Stop();
}

}  // namespace
}  // namespace tenlevel
