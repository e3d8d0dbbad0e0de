// One short phrase per failure class, the same on both request paths.

#include "web/web_outcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "runtime/worker_context.h"
#include "support/fixture_server.h"
#include "support/tls_server.h"
#include "web/com_web_request.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

// The mapping from libcurl's results, including the classes no loopback peer can play (a name
// that does not resolve would need a DNS server).
TEST(WebOutcomeTest, LibcurlResultsBecomeClasses) {
  // Each row gives OutcomeOfTransfer a libcurl code, the HTTP status, a 30-second limit (hence
  // "timed out after 30 s"), the stop flag and facts gathered during the transfer. The facts split
  // look-alike cases: a 407 means missing proxy credentials only via a proxy, a failed tunnel is
  // judged by its CONNECT status, a SOCKS failure by its proxy error and a certificate failure by
  // its error text. A code with no class shows its number, 65 here, and a set stop flag wins over
  // any code.
  const struct {
    const char* name;
    CURLcode code;
    long status;
    TransferFacts facts;
    bool cancelled;
    const char* phrase;
  } cases[] = {
      {"2xx", CURLE_OK, 204, {}, false, ""},
      {"status", CURLE_OK, 500, {}, false, "HTTP 500"},
      {"407 through a proxy", CURLE_OK, 407, {.viaProxy = true}, false, "proxy needs credentials"},
      {"407 from a server", CURLE_OK, 407, {}, false, "HTTP 407"},
      {"host", CURLE_COULDNT_RESOLVE_HOST, 0, {}, false, "host not found"},
      {"proxy host", CURLE_COULDNT_RESOLVE_PROXY, 0, {.viaProxy = true}, false, "proxy refused"},
      {"refused", CURLE_COULDNT_CONNECT, 0, {}, false, "connection refused"},
      {"proxy refused", CURLE_COULDNT_CONNECT, 0, {.viaProxy = true}, false, "proxy refused"},
      {"tunnel 403",
       CURLE_RECV_ERROR,
       0,
       {.viaProxy = true, .connectStatus = 403},
       false,
       "proxy refused"},
      {"tunnel 407",
       CURLE_RECV_ERROR,
       0,
       {.viaProxy = true, .connectStatus = 407},
       false,
       "proxy needs credentials"},
      {"socks credentials",
       CURLE_PROXY,
       0,
       {.viaProxy = true, .proxyError = CURLPX_USER_REJECTED},
       false,
       "proxy needs credentials"},
      {"socks refused",
       CURLE_PROXY,
       0,
       {.viaProxy = true, .proxyError = CURLPX_REPLY_CONNECTION_REFUSED},
       false,
       "proxy refused"},
      {"name",
       CURLE_PEER_FAILED_VERIFICATION,
       0,
       {.errorText = "SSL: no alternative certificate subject name matches target host name 'x'"},
       false,
       "certificate name mismatch"},
      {"authority",
       CURLE_PEER_FAILED_VERIFICATION,
       0,
       {.errorText = "SSL certificate problem: unable to get local issuer certificate"},
       false,
       "certificate not trusted"},
      {"time-out", CURLE_OPERATION_TIMEDOUT, 0, {}, false, "timed out after 30 s"},
      {"cap", CURLE_FILESIZE_EXCEEDED, 200, {}, false, "reply over 16 MiB"},
      {"closed", CURLE_PARTIAL_FILE, 200, {}, false, "connection closed mid-reply"},
      {"downgrade",
       CURLE_UNSUPPORTED_PROTOCOL,
       302,
       {.refusedRedirect = "http://h:80"},
       false,
       "redirect to another host refused: http://h:80"},
      {"scheme", CURLE_UNSUPPORTED_PROTOCOL, 0, {}, false, "unusable URL"},
      {"loop", CURLE_TOO_MANY_REDIRECTS, 302, {}, false, "too many redirects"},
      {"CA file unreadable", CURLE_SSL_CACERT_BADFILE, 0, {}, false, "certificate not trusted"},
      {"out of memory before sending", CURLE_OUT_OF_MEMORY, 0, {}, false, "out of memory"},
      {"a code without a class",
       CURLE_SEND_FAIL_REWIND,
       0,
       {},
       false,
       "request failed (libcurl 65)"},
      {"stop", CURLE_ABORTED_BY_CALLBACK, 0, {}, true, "cancelled"},
      {"stop beats the rest", CURLE_COULDNT_CONNECT, 0, {}, true, "cancelled"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WebFailurePhrase(OutcomeOfTransfer(c.code, c.status, 30, c.cancelled, c.facts)),
              c.phrase)
        << c.name;
  }
}

// A peer that sends `bytes` as its whole reply and closes.
FixtureServer::Handler Raw(std::string bytes) {
  // The lambda copies bytes, so the handler keeps its own reply text after Raw returns and serves
  // it to every request.
  return [bytes](const FixtureRequest&) {
    FixtureReply reply;
    reply.raw = bytes;
    return reply;
  };
}

// Used for the header-block case: 400 lines of 1010 bytes each ("X-Line: ", 1000 letters, CRLF)
// make 404 000 bytes, while every single line stays short.
std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// Each class against a loopback peer that plays it; both paths must name it alike.
TEST(WebOutcomeTest, EachPeerFailureIsNamedOnBothPaths) {
  // The shortened limits stay in force after this call, which is why the test restores the
  // defaults at its end.
  SetWebTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(1000),
                  std::chrono::milliseconds(3000), std::chrono::milliseconds(1000)});
  FixtureServer plain([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(plain.Ok());
  // The TLS server's certificate is trusted only when its CA file is passed to SetWebCaFile, so
  // one server plays both the trusted and the untrusted rows.
  TlsServer tls([](const std::string&) { return TlsReply{"secure"}; });
  ASSERT_TRUE(tls.Ok());
  const std::string tlsPort = std::to_string(tls.Port());
  const struct {
    const char* name;
    FixtureServer::Handler reply;  // empty: a port that refuses
    std::string url;               // instead of a fixture: a URL of the TLS server
    bool trustTestCa;
    const char* phrase;
  } cases[] = {
      {"refused", {}, "", false, "connection refused"},
      {"untrusted certificate", {}, tls.Url(), false, "certificate not trusted"},
      {"wrong name", {}, "https://localhost:" + tlsPort + "/", true, "certificate name mismatch"},
      {"trusted", {}, tls.Url(), true, ""},
      {"https to a plain http port",
       {},
       "https://127.0.0.1:" + std::to_string(plain.Port()) + "/",
       false,
       "TLS handshake failed"},
      {"status line that does not parse", Raw("HTTP/1.1 2OO OK\r\nContent-Length: 2\r\n\r\nok"), "",
       false, "malformed reply"},
      {"HTTP/0.9 reply", Raw("ok\r\n"), "", false, "malformed reply"},
      {"header without a colon", Raw("HTTP/1.1 200 OK\r\nno colon\r\nContent-Length: 2\r\n\r\nok"),
       "", false, "malformed reply"},
      {"header line over libcurl's cap",
       Raw("HTTP/1.1 200 OK\r\nX-Big: " + std::string(200000, 'a') +
           "\r\nContent-Length: 2\r\n\r\nok"),
       "", false, "malformed reply"},
      {"header block over libcurl's cap",
       Raw("HTTP/1.1 200 OK\r\n" + Repeated("X-Line: " + std::string(1000, 'a') + "\r\n", 400) +
           "Content-Length: 2\r\n\r\nok"),
       "", false, "malformed reply"},
      // The idle limit (1 s on both paths) ends a silent peer, not the whole-request limit.
      {"silence",
       [](const FixtureRequest&) {
         FixtureReply reply;
         reply.fault = FixtureFault::kSilence;
         return reply;
       },
       "", false, "timed out after 1 s"},
      {"oversize",
       [](const FixtureRequest&) {
         FixtureReply reply;
         // One byte past kMaxReplyBytes is enough to cross the cap.
         reply.body.assign(kMaxReplyBytes + 1, 'x');
         return reply;
       },
       "", false, "reply over 16 MiB"},
      {"closed mid-reply",
       [](const FixtureRequest&) {
         FixtureReply reply;
         reply.body = "half of this body";
         reply.fault = FixtureFault::kTruncate;
         return reply;
       },
       "", false, "connection closed mid-reply"},
      {"HTTP 500",
       [](const FixtureRequest&) {
         FixtureReply reply;
         // Only the status is set; a non-2xx status is its own class, named by its number.
         reply.status = 500;
         return reply;
       },
       "", false, "HTTP 500"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<FixtureServer> server;
    std::unique_ptr<RefusingPort> refusing;
    std::string url = c.url;
    // An empty url with a handler starts a fixture server for this row. With neither, a
    // RefusingPort supplies the address; otherwise the row's own URL is used. Either server lives
    // only until the end of the iteration.
    if (url.empty() && c.reply) {
      server = std::make_unique<FixtureServer>(c.reply);
      url = server->BaseUrl();
    } else if (url.empty()) {
      refusing = std::make_unique<RefusingPort>();
      url = refusing->BaseUrl();
    }
    // Set on every row so trust of the test CA does not carry over into the next row.
    SetWebCaFile(c.trustTestCa ? tls.CaFile() : "");
    WebOutcome postOutcome, getOutcome;
    // The POST path with a small form body; the failure class is reported through the outcome
    // pointer.
    WebRequest(url, 1, "&a=1", nullptr, nullptr, nullptr, nullptr, false, nullptr, {},
               &postOutcome);
    const std::string postPhrase = WebFailurePhrase(postOutcome);
    // The other request path, fetching the same URL; both phrases must equal the row's phrase, so
    // the two paths cannot name a failure differently.
    ComWebRequest(url, 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr, false, {}, {}, 1, {}, {},
                  1, nullptr, nullptr, ResponseDecoding::Raw, &getOutcome);
    const std::string getPhrase = WebFailurePhrase(getOutcome);
    EXPECT_EQ(postPhrase, c.phrase) << c.name;
    EXPECT_EQ(getPhrase, c.phrase) << c.name;
  }
  // Undo the global settings so later tests run with the default CA and limits.
  SetWebCaFile("");
  SetWebTimeouts(WebTimeouts{});
}

// A pause gate that throws where it would park: the progress callback meets the exception inside
// libcurl, which must not see it; the transfer ends with an outcome instead.
template <typename Thrown>
class ThrowingGate final : public PauseGate {
 public:
  void ParkWhilePaused(std::stop_token) override { throw Thrown(); }
};

// Deriving from std::bad_alloc makes this exception count as running out of memory; Unexpected
// matches no special case and gets the generic phrase.
struct OutOfMemory : std::bad_alloc {};
struct Unexpected : std::runtime_error {
  Unexpected() : std::runtime_error("unexpected") {}
};

TEST(WebOutcomeTest, ExceptionInACallbackEndsTheTransfer) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply;
    reply.fault = FixtureFault::kSilence;  // the transfer waits, so progress is reported
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  ThrowingGate<OutOfMemory> outOfMemory;
  ThrowingGate<Unexpected> unexpected;
  const struct {
    const char* name;
    PauseGate* gate;
    const char* phrase;
  } cases[] = {
      {"bad_alloc", &outOfMemory, "out of memory"},
      {"anything else", &unexpected, "request failed"},
  };
  for (const auto& c : cases) {
    std::stop_source stop;
    // WorkerScope hands the stop token and the throwing gate to the requests made in this
    // iteration, so the gate is reached while the silent transfer reports progress.
    WorkerScope scope(stop.get_token(), c.gate);
    WebOutcome postOutcome, getOutcome;
    // Both paths return an empty result instead of letting the exception escape the call.
    EXPECT_EQ(WebRequest(server.BaseUrl(), 1, "&a=1", nullptr, nullptr, nullptr, nullptr, false,
                         nullptr, {}, &postOutcome),
              "")
        << c.name;
    EXPECT_EQ(
        ComWebRequest(server.BaseUrl(), 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr, false,
                      {}, {}, 0, {}, {}, 1, nullptr, nullptr, ResponseDecoding::Raw, &getOutcome),
        "")
        << c.name;
    // Both exception types give the class kOther, yet the phrase still tells a bad_alloc apart
    // from any other exception.
    EXPECT_EQ(postOutcome.failure, WebFailure::kOther) << c.name;
    EXPECT_EQ(WebFailurePhrase(postOutcome), c.phrase) << c.name;
    EXPECT_EQ(WebFailurePhrase(getOutcome), c.phrase) << c.name;
  }
}

}  // namespace
}  // namespace tenlevel
