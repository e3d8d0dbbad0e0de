// The service over HTTP, in-process on a loopback port the OS chooses, in frozen mode, spoken to
// over raw sockets.

#include "sim/sim_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "market/market_table.h"
#include "sim/rate_window.h"
#include "sim/universe.h"
#include "text/text.h"

namespace tenlevel {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Shared by every server in this file. The 403 cases test keys one character short, one character
// long and upper-cased against this exact value.
constexpr const char* kKey = "testKey0123456789";

// head holds the status line and headers up to and including the blank line, and body holds
// exactly Content-Length bytes.
struct Reply {
  int status = 0;  // 0: the connection closed (or stayed silent for 10 s) before a reply
  std::string head;
  std::string body;
};

// A raw loopback connection; a read gives up after 10 s of silence.
class Connection {
 public:
  // SO_RCVTIMEO makes recv fail after 10 s of silence, which Fill treats as no reply and Closed
  // treats as still open. The connect result is kept rather than asserted, so callers can check
  // it.
  explicit Connection(int port) : sock_(socket(AF_INET, SOCK_STREAM, 0)) {
    timeval wait{10, 0};
    setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(sock_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { close(sock_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return connected_; }

  // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
  // would kill the test process.
  void Send(std::string_view bytes) const { send(sock_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // A half-close: the server sees end of input, while this side can still read its reply.
  void EndSending() const { shutdown(sock_, SHUT_WR); }

  // The next reply, read by its Content-Length.
  Reply Read() {
    // Buffers until the blank line, reads the status, then finds Content-Length case-insensitively
    // in a lowercased copy; a missing field means an empty body. Bytes past this reply stay in
    // pending_ for the next call, which is how pipelined replies are read one at a time. A close
    // or a 10 s silence yields a default Reply with status 0.
    size_t headEnd;
    while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return {};
    }
    Reply reply;
    reply.head = pending_.substr(0, headEnd + 4);
    // "HTTP/1.1 " is 9 characters, so the three characters at offset 9 are the status code.
    reply.status = TextToInt(reply.head.substr(9, 3));
    std::string lower = reply.head;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    // The leading "\r\n" anchors the match at the start of a header line, not inside another
    // header's value.
    const size_t field = lower.find("\r\ncontent-length:");
    const size_t length = field == std::string::npos ? 0 : TextToInt(Trim(TextBetween(
                                                               lower.substr(field), ":", "\r\n")));
    while (pending_.size() < headEnd + 4 + length) {
      if (!Fill()) return {};
    }
    reply.body = pending_.substr(headEnd + 4, length);
    // Drops this reply so that pending_ begins at the next one.
    pending_.erase(0, headEnd + 4 + length);
    return reply;
  }

  // True when the server closes the connection (after the replies read so far and any others),
  // false when it stays open and silent for 10 s.
  bool Closed() {
    // Reads and discards anything still sent. recv returns 0 on an orderly close, and ECONNRESET
    // also counts as closed. Any other error, including the receive timeout, means the connection
    // is still open.
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(sock_, buffer, sizeof buffer, 0);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;
    }
  }

 private:
  // One recv. It returns false on close, error or timeout, so Read's loops end instead of
  // spinning.
  bool Fill() {
    char buffer[4096];
    const ssize_t n = recv(sock_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int sock_;
  bool connected_ = false;
  std::string pending_;
};

// Content-Length is computed from the body. Each extra header must end in "\r\n" to fit before it.
std::string PostRequest(const std::string& body, const std::string& headers = "") {
  return "POST / HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
         headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The method parameter lets the same bare request test other verbs, such as DELETE.
std::string GetRequest(const std::string& target, const std::string& method = "GET") {
  return method + " " + target + " HTTP/1.1\r\nHost: t\r\n\r\n";
}

// The key goes last; the tests show that field order does not matter to the server.
std::string Query(const std::string& fields) { return fields + "&key=" + kKey; }

class SimServerTest : public ::testing::Test {
 protected:
  // Every fixture test begins with the defaults below. Tests needing other options restart the
  // server through StartWith.
  void SetUp() override { StartWith([](SimServerOptions&) {}); }

  // (Re)starts the server with the test's options, changed by `change`.
  void StartWith(const std::function<void(SimServerOptions&)>& change) {
    // Destroys any earlier server before the new one is built, so a restart never has two running
    // at once.
    server_.reset();
    SimServerOptions options;
    options.accessKey = kKey;
    options.seed = 1;
    options.frozen = true;
    // Server threads call this callback, so appends take the same mutex that Log reads under.
    options.log = [this](std::string_view line) {
      std::lock_guard lock(logMutex_);
      log_.emplace_back(line);
    };
    // Applied after the defaults, so a test's change overrides them.
    change(options);
    server_ = std::make_unique<SimServer>(std::move(options));
    // Port 0 lets the OS choose a free port; Start returns the port actually bound.
    port_ = server_->Start("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
  }

  // One request on a connection of its own.
  Reply Exchange(const std::string& request) const {
    // A fresh connection per request, closed by the destructor when the reply has been read.
    Connection connection(port_);
    connection.Send(request);
    return connection.Read();
  }
  Reply Post(const std::string& body) const { return Exchange(PostRequest(body)); }
  Reply Get(const std::string& target) const { return Exchange(GetRequest(target)); }

  // Returns a copy taken under the lock, so the caller can inspect it while the server may still
  // append.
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

// Each query is sent twice and both bodies must match, since a frozen server with seed 1 does not
// change its data. The last query percent-encodes every character of the code.
TEST_F(SimServerTest, AnswersTheFiveQueriesAndRepeatsThemWhenFrozen) {
  for (const std::string& query :
       std::vector<std::string>{"&two=600123", "&wt=600123", "&da=600123", "&zb=600123",
                                "&zb=600123&page=2", "&two=%36%30%30%31%32%33"}) {
    SCOPED_TRACE(query);
    const Reply reply = Post(Query(query));
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find('|'), std::string::npos);
    EXPECT_EQ(Post(Query(query)).body, reply.body);
  }
  // Field order does not matter; the client's percent-encoded code is decoded.
  EXPECT_EQ(Post(std::string("&key=") + kKey + "&two=600123").body,
            Post(Query("&two=%36%30%30123")).body);
}

// Key checks come first: a missing, empty, off-by-one-length or wrongly cased key gives 403, even
// for an empty or garbage body. A valid key with no query field or two of them gives 400. An
// unknown code, a wrong length, a NUL or high bytes give 404.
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
    const Reply reply = Post(c.body);
    EXPECT_EQ(reply.status, c.status);
    // Each error body is non-empty, under 40 bytes and free of every separator the client splits
    // on.
    EXPECT_FALSE(reply.body.empty());
    EXPECT_LT(reply.body.size(), 40u);
    EXPECT_EQ(reply.body.find_first_of("|,/[]^"), std::string::npos);
    // Split returns a single piece when the separator never occurs.
    EXPECT_EQ(Split(reply.body, "|").size(), 1u);  // the client's cut finds no separator either
  }
}

// Refused bodies get 413 and the connection closes, whether the length is announced or chunked.
TEST_F(SimServerTest, BodiesOver64KiBAreRefused) {
  // fits pads the query with 'x' to exactly 64 * 1024 = 65536 bytes, and tooLong is one byte more,
  // 65537. The unknown pad field rides along in the accepted 200 case.
  const std::string query = Query("&two=600123") + "&pad=";
  const std::string fits = query + std::string(64 * 1024 - query.size(), 'x');
  const std::string tooLong = fits + "x";
  auto chunked = [](const std::string& body) {
    char size[32];
    // Chunked encoding gives the chunk size in hexadecimal; the single chunk is followed by the
    // terminating zero chunk.
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) +
           "\r\n" + body + "\r\n0\r\n\r\n";
  };
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {PostRequest(fits), 200},
      {chunked(fits), 200},
      {PostRequest(tooLong), 413},
      {chunked(tooLong), 413},
      {"POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 99999999999\r\n\r\n", 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 60));
    Connection connection(port_);
    connection.Send(c.request);
    const Reply reply = connection.Read();
    EXPECT_EQ(reply.status, c.status);
    // A refusal must also announce the close and then actually close the connection.
    if (c.status == 413) {
      EXPECT_EQ(reply.body, "错误：请求过大");
      EXPECT_NE(reply.head.find("Connection: close"), std::string::npos);
      EXPECT_TRUE(connection.Closed());
    }
  }
}

TEST_F(SimServerTest, QuoteListAgreesWithTheTenLevels) {
  // Five symbols give four lines. sz600123 and sh999999 get empty quotes, and x%22y, which holds
  // an encoded quote, is dropped.
  const Reply reply = Get("/list=sh600123,sz000001,sz600123,sh999999,x%22y");
  EXPECT_EQ(reply.status, 200);
  const std::vector<std::string> lines = Split(reply.body, "\n");
  ASSERT_EQ(lines.size(), 4u);  // the symbol with a quote is left out
  EXPECT_EQ(lines[2], "var hq_str_sz600123=\"\";");
  EXPECT_EQ(lines[3], "var hq_str_sh999999=\"\";");
  const std::pair<const char*, const std::string*> stocks[] = {{"600123", &lines[0]},
                                                               {"000001", &lines[1]}};
  for (const auto& [code, line] : stocks) {
    const std::string tenLevels = Post(Query(std::string("&two=") + code)).body;
    // The ten-level reply splits as quote fields before '|', bids between '|' and '[', and asks
    // after the last ']'.
    const std::vector<std::string> quote = Split(TextBefore(tenLevels, "|"), ",");
    const std::vector<std::string> bids = Split(TextBetween(tenLevels, "|", "["), ",");
    const std::vector<std::string> asks = Split(TextAfterLast(tenLevels, "]"), ",");
    // Replacing =" with a comma turns the symbol into field 0, giving 34 fields in all.
    const std::vector<std::string> fields =
        Split(Replace(TextAfterLast(*line, "hq_str_"), "=\"", ","), ",");
    ASSERT_EQ(fields.size(), 34u);
    EXPECT_EQ(fields[0], QuoteSymbolOf(code));
    EXPECT_EQ(fields[1], quote[1]);
    EXPECT_EQ(fields[3], quote[2]);
    EXPECT_EQ(fields[4], quote[6]);
    // The list gives the level-one size as 100 times the ten-level size, so it is divided by 100
    // before comparing "price/size".
    EXPECT_EQ(fields[12] + "/" + IntToText(TextToInt(fields[11]) / 100), bids[0]);
    EXPECT_EQ(fields[22] + "/" + IntToText(TextToInt(fields[21]) / 100), asks[0]);
  }
  // An empty list still gets 200, with an empty body.
  const Reply empty = Get("/list=");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");
  // A query string is not part of the symbols.
  EXPECT_EQ(Get("/list=sh600123?x=1").body, lines[0] + "\n");
}

TEST_F(SimServerTest, BadRequestsGetErrorsAndTheLogNeverShowsTheKey) {
  // An unknown path, a POST to another path and a DELETE all get 404. With one good POST and one
  // wrong-key POST, that makes five log lines.
  EXPECT_EQ(Get("/").status, 404);
  EXPECT_EQ(Exchange("POST /other HTTP/1.1\r\nHost: t\r\nContent-Length: 11\r\n\r\n&two=600123")
                .status,
            404);
  EXPECT_EQ(Exchange(GetRequest("/", "DELETE")).status, 404);
  Post(Query("&two=600123"));
  Post("&two=600123&key=wrongKeyValue");
  // Stopping the server before reading makes the count of five stable.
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
  // A refused key logs "- -", so neither the query nor the key reaches the log.
  EXPECT_EQ(count("POST - - 403 "), 1);
  for (const std::string& line : log) {
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    EXPECT_EQ(line.find("wrongKeyValue"), std::string::npos) << line;
  }
}

// Each malformed input gets its own connection and a half-close, so the server sees end of input
// rather than waiting. Status 0, a close without any reply, also passes. A normal request must
// still succeed afterwards.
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
    Connection connection(port_);
    connection.Send(bytes);
    connection.EndSending();
    const Reply reply = connection.Read();
    EXPECT_NE(reply.status, 200) << reply.head.substr(0, 80);
  }
  EXPECT_EQ(Post(Query("&two=600123")).status, 200);
}

// Everything is written in one send. Each reply, in order, must match the same request answered on
// a connection of its own.
TEST_F(SimServerTest, PipelinedRequestsAreAnsweredInOrder) {
  const std::vector<std::string> requests = {
      GetRequest("/list=sh600123"),
      PostRequest(Query("&two=600123")),
      GetRequest("/list=sz000001,sh600123"),
      PostRequest(Query("&zb=600123&page=2")),
      GetRequest("/nowhere"),
  };
  std::string all;
  for (const std::string& request : requests) all += request;
  Connection connection(port_);
  connection.Send(all);
  for (const std::string& request : requests) {
    SCOPED_TRACE(request.substr(0, request.find('\r')));
    const Reply alone = Exchange(request);
    const Reply reply = connection.Read();
    EXPECT_EQ(reply.status, alone.status);
    EXPECT_EQ(reply.body, alone.body);
  }
}

// Each slow connection is closed at its deadline while another client is answered meanwhile.
TEST_F(SimServerTest, SlowAndIdleConnectionsAreClosedAtTheirDeadlines) {
  // With 300 ms deadlines and one byte every 20 ms, at most 15 bytes arrive in time, far fewer
  // than any trickled request. The silent case sends nothing at all. The idle case gets one full
  // reply and then sends nothing more.
  StartWith([](SimServerOptions& options) {
    options.headerDeadline = milliseconds(300);
    options.bodyDeadline = milliseconds(300);
    options.idleTimeout = milliseconds(300);
  });
  const std::string request = PostRequest(Query("&two=600123"));
  const struct {
    const char* name;
    std::string first;    // sent at once
    std::string trickle;  // then a byte every 20 ms
  } cases[] = {
      {"headers a byte at a time", "", request},
      {"body a byte at a time", request.substr(0, request.find("\r\n\r\n") + 4),
       request.substr(request.find("\r\n\r\n") + 4) + std::string(2000, 'x')},
      {"silent new connection", "", ""},
      {"idle after a reply", request, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Connection slow(port_);
    slow.Send(c.first);
    // done stops the trickler once the connection is closed; otherwise the 2000 padding bytes
    // alone would keep it sending for 40 s.
    std::atomic<bool> done = false;
    std::thread trickler([&] {
      for (size_t i = 0; i < c.trickle.size() && !done; ++i) {
        slow.Send(c.trickle.substr(i, 1));
        std::this_thread::sleep_for(milliseconds(20));
      }
    });
    EXPECT_EQ(Post(Query("&two=600123")).status, 200);
    // Only the idle case sends a whole request and has nothing left to trickle, so only it expects
    // a reply before the close.
    if (!c.first.empty() && c.trickle.empty()) {
      EXPECT_EQ(slow.Read().status, 200);
    }
    EXPECT_TRUE(slow.Closed());
    done = true;
    trickler.join();
  }
}

TEST_F(SimServerTest, ConnectionsPastTheBoundGet503AndAClose) {
  // Each of the eight connections is read to a 200 before the ninth is opened, so all eight are
  // counted as open.
  StartWith([](SimServerOptions& options) { options.maxConnections = 8; });
  std::vector<std::unique_ptr<Connection>> open;
  for (int i = 0; i < 8; ++i) {
    open.push_back(std::make_unique<Connection>(port_));
    open.back()->Send(GetRequest("/list=sh600123"));
    ASSERT_EQ(open.back()->Read().status, 200);  // served, so counted
  }
  Connection extra(port_);
  extra.Send(GetRequest("/list=sh600123"));
  const Reply refused = extra.Read();
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, "错误：服务繁忙");
  EXPECT_NE(refused.head.find("Connection: close"), std::string::npos);
  EXPECT_TRUE(extra.Closed());
  // A slot freed is taken again (the server counts the close a moment later).
  open.pop_back();
  int status = 0;
  for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
    status = Get("/list=sh600123").status;
    if (status != 200) std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(status, 200);
}

TEST_F(SimServerTest, LatencyDelaysEveryReply) {
  // Every reply, including a 404, must take at least 150 ms; the jitter never brings it below
  // that.
  StartWith([](SimServerOptions& options) {
    options.latency = milliseconds(150);
    options.latencyJitter = milliseconds(20);
  });
  for (const std::string& request :
       {PostRequest(Query("&two=600123")), GetRequest("/list=sh600123"), GetRequest("/")}) {
    SCOPED_TRACE(request.substr(0, request.find('\r')));
    const Clock::time_point start = Clock::now();
    EXPECT_NE(Exchange(request).status, 0);
    EXPECT_GE(Clock::now() - start, milliseconds(150));
  }
}

TEST_F(SimServerTest, QuotesPastTheLimitGet429WithAnEmptyBody) {
  // Four pipelined list requests within the same second: the first three get 200, and the fourth
  // gets 429 with an empty body.
  StartWith([](SimServerOptions& options) { options.quoteLimit = 3; });
  std::string pipelined;
  for (int i = 0; i < 4; ++i) pipelined += GetRequest("/list=sh600123");
  Connection connection(port_);
  connection.Send(pipelined);
  for (int i = 0; i < 4; ++i) {
    const Reply reply = connection.Read();
    EXPECT_EQ(reply.status, i < 3 ? 200 : 429) << i;
    EXPECT_EQ(reply.body.empty(), i == 3) << i;
  }
  EXPECT_EQ(Post(Query("&two=600123")).status, 200);  // the data service is not limited
}

TEST(OneSecondLimitTest, CountsPerWindow) {
  // Windows are fixed, not sliding. 0 and 10 fill the first window, so 500 and 999 are refused. At
  // 1000 a new window admits 1000 and 1001; a sliding window would still count the admission at 10
  // there. A limit of 0 admits nothing.
  const Clock::time_point t0 = Clock::now();
  OneSecondLimit limit(2);
  const struct {
    int atMs;
    bool admitted;
  } events[] = {{0, true}, {10, true}, {500, false}, {999, false},
                {1000, true}, {1001, true}, {1500, false}, {5000, true}};
  for (const auto& e : events) {
    EXPECT_EQ(limit.Admit(t0 + milliseconds(e.atMs)), e.admitted) << e.atMs;
  }
  OneSecondLimit none(0);
  EXPECT_FALSE(none.Admit(t0));
}

// Connections that send half a request and then nothing must not starve the others.
TEST_F(SimServerTest, SlowClientsDoNotBlockOthers) {
  // Forty connections each stop mid-header. The full request that follows must still be answered,
  // so a stalled reader cannot hold up others.
  std::vector<std::unique_ptr<Connection>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<Connection>(port_));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->Send("POST / HTTP/1.1\r\nHost: x\r\n");
  }
  EXPECT_EQ(Post(Query("&two=600123")).status, 200);
}

TEST_F(SimServerTest, TheBatchCodesInParallel) {
  // One thread per batch code, each sending 20 requests over one keep-alive connection. Every
  // reply must be 200 and equal to the first.
  const std::vector<std::string>& codes = BatchCodes();
  std::vector<std::string> first(codes.size());
  std::vector<int> failures(codes.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < codes.size(); ++i) {
    // Each thread writes only its own index of first and failures, so no lock is needed; the joins
    // come before anything is read.
    threads.emplace_back([&, i] {
      Connection connection(port_);  // one keep-alive connection per thread
      for (int n = 0; n < 20; ++n) {
        connection.Send(PostRequest(Query("&two=" + codes[i])));
        const Reply reply = connection.Read();
        if (reply.status != 200) {
          ++failures[i];
          continue;
        }
        if (n == 0) first[i] = reply.body;
        if (reply.body != first[i]) ++failures[i];  // frozen: always the same
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(failures[i], 0) << codes[i];
    const std::vector<std::string> quote = Split(TextBefore(first[i], "|"), ",");
    // A ten-level quote has 9 fields with the code first, followed by 10 bid levels.
    ASSERT_EQ(quote.size(), 9u) << codes[i];
    EXPECT_EQ(quote[0], codes[i]);
    EXPECT_EQ(Split(TextBetween(first[i], "|", "["), ",").size(), 10u);
  }
}

TEST(SimServerStartTest, PortInUseAndRepeatedStartFail) {
  // No seed is set here, unlike in the fixture.
  SimServerOptions options;
  options.accessKey = kKey;
  options.frozen = true;
  SimServer first(options);
  const int port = first.Start("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  // Starting a running server again fails with -1, as does binding a second server to a port in
  // use. Stop may be called twice.
  EXPECT_EQ(first.Start("127.0.0.1", 0), -1);
  SimServer second(options);
  EXPECT_EQ(second.Start("127.0.0.1", port), -1);
  first.Stop();
  first.Stop();
}

}  // namespace
}  // namespace tenlevel
