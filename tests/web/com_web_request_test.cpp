/*
 * Tests ComWebRequest, which sends one HTTP request from a URL, method number, body, cookies and
 * header text and returns the reply body. Optional pointers receive merged cookies, received
 * cookies, the completed header text, response headers, status, raw bytes and an outcome. Requests
 * go to a local FixtureServer or TlsServer that records what arrived, or to a WebTransport
 * installed with SetWebTransport. A RequestSession, proxy credentials, stage time-outs and a CA
 * file set with SetWebCaFile change how it connects, and tests reset such settings at their end.
 */
#include "web/com_web_request.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture_server.h"
#include "support/tls_server.h"
#include "web/request_session.h"
#include "web/web_request.h"
#include "web/web_transport.h"

namespace tenlevel {
namespace {

using std::string_literals::operator""s;

// The fixed agent and content-type lines that end each completed header text.
constexpr char kAgentLine[] = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr char kTypeLine[] = "Content-Type: application/x-www-form-urlencoded";

// The header text ComWebRequest completes an empty `headers` to for `url`.
std::string DefaultHeaders(const std::string& url) {
  // Defaults in order: Accept, Referer holding the URL itself, Accept-Language, agent, content
  // type, joined by CRLF with no trailing break.
  return "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n" + kAgentLine + "\r\n" +
         kTypeLine;
}

// A loopback port that nothing listens on.
int ClosedPort() {
  // Binding to port 0 makes the system pick a free loopback port; closing the socket leaves
  // nothing listening there, so a connect is refused.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

TEST(ComWebRequestTest, HeaderLinesInOrder) {
  // Replies "ok" to every request and keeps each request for inspection.
  FixtureServer server([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(server.Ok());
  const std::string url = server.BaseUrl() + "q";
  // The Host line comes first on the wire, so each expected header text starts with it.
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
  // The defaults after Accept, for cases where the caller's own Accept takes its place.
  const std::string tail =
      "\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n" + kAgentLine + "\r\n" + kTypeLine;
  // headersAfter is the caller's text after the call: its lines as written, then a default line
  // for each missing name. A lower-case "accept" does not stop the default Accept from being
  // added, yet on the wire the default replaces it in place. Lone CR or LF are dropped, so only
  // CRLF splits lines.
  const struct {
    const char* name;
    std::string headers;
    std::string cookies;
    std::string headersAfter;
    std::string sent;  // the header lines on the wire after Host
  } cases[] = {
      {"defaults", "", "", DefaultHeaders(url), DefaultHeaders(url)},
      {"cookies go first", "", "a=1; b=2", DefaultHeaders(url),
       "Cookie: a=1; b=2\r\n" + DefaultHeaders(url)},
      {"lower-case accept still gets the default, which replaces it", "accept: text/html", "",
       "accept: text/html\r\n" + DefaultHeaders(url), "Accept: */*" + tail},
      {"own accept kept", "Accept: text/html", "", "Accept: text/html" + tail,
       "Accept: text/html" + tail},
      {"names and values trimmed", " X-Trace :  t1  ", "",
       " X-Trace :  t1  \r\n" + DefaultHeaders(url), "X-Trace: t1\r\n" + DefaultHeaders(url)},
      {"a later line of the same name replaces in place", "X-A: 1\r\nX-B: 2\r\nx-a: 3", "",
       "X-A: 1\r\nX-B: 2\r\nx-a: 3\r\n" + DefaultHeaders(url),
       "x-a: 3\r\nX-B: 2\r\n" + DefaultHeaders(url)},
      {"a Cookie line replaces the cookies", "Cookie: z=9", "a=1",
       "Cookie: z=9\r\n" + DefaultHeaders(url), "Cookie: z=9\r\n" + DefaultHeaders(url)},
      {"lines without a usable name are skipped", "no colon\r\n\r\n: v\r\nBad Name: 1", "",
       "no colon\r\n\r\n: v\r\nBad Name: 1\r\n" + DefaultHeaders(url), DefaultHeaders(url)},
      {"empty value", "X-Empty:", "", "X-Empty:\r\n" + DefaultHeaders(url),
       "X-Empty:\r\n" + DefaultHeaders(url)},
      {"stray line breaks cannot add a header", "X-A: 1\rX-Injected: 2\nX-C: 3", "",
       "X-A: 1\rX-Injected: 2\nX-C: 3\r\n" + DefaultHeaders(url),
       "X-A: 1X-Injected: 2X-C: 3\r\n" + DefaultHeaders(url)},
  };
  for (const auto& c : cases) {
    std::string headers = c.headers;
    std::string cookies = c.cookies;
    // Method 0 is GET; headers and cookies go by pointer so the call can rewrite them.
    EXPECT_EQ(ComWebRequest(url, 0, {}, &cookies, nullptr, &headers), "ok") << c.name;
    EXPECT_EQ(headers, c.headersAfter) << c.name;
    FixtureRequest request = server.Requests().back();
    EXPECT_EQ(request.method, "GET") << c.name;
    EXPECT_EQ(request.target, "/q") << c.name;
    EXPECT_EQ(request.headerText, host + c.sent) << c.name;
  }
}

// Numbers 0–6 give GET, POST, HEAD, PUT, DELETE, OPTIONS and TRACE, 7 names CONNECT, and 8, 9 and
// -1 fall back to GET. A GET carries a body when given one, HEAD sends and returns none, and
// postBytes takes the place of postText, zero byte included.
TEST(ComWebRequestTest, MethodsAndBodies) {
  FixtureServer server([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(server.Ok());
  const struct {
    int method;
    std::string postText;
    std::string postBytes;
    const char* verb;
    std::string sentBody;
    std::string result;
  } cases[] = {
      {0, "", "", "GET", "", "ok"},          {0, "&a=1", "", "GET", "&a=1", "ok"},
      {1, "&a=1", "", "POST", "&a=1", "ok"}, {1, "&a=1", "b\0c"s, "POST", "b\0c"s, "ok"},
      {1, "", "", "POST", "", "ok"},         {2, "&h=1", "", "HEAD", "", ""},
      {3, "&p=1", "", "PUT", "&p=1", "ok"},  {4, "", "", "DELETE", "", "ok"},
      {5, "", "", "OPTIONS", "", "ok"},      {6, "&t=1", "", "TRACE", "&t=1", "ok"},
      {8, "", "", "GET", "", "ok"},          {9, "", "", "GET", "", "ok"},
      {-1, "", "", "GET", "", "ok"},
  };
  for (const auto& c : cases) {
    int status = 0;
    std::string result = ComWebRequest(server.BaseUrl(), c.method, c.postText, nullptr, nullptr,
                                       nullptr, nullptr, &status, false, c.postBytes);
    EXPECT_EQ(result, c.result) << c.method;
    EXPECT_EQ(status, 200) << c.method;
    FixtureRequest request = server.Requests().back();
    EXPECT_EQ(request.method, c.verb) << c.method;
    EXPECT_EQ(request.body, c.sentBody) << c.method;
    // No Expect header is sent, even with a POST body.
    EXPECT_EQ(request.Header("Expect"), "") << c.method;
    EXPECT_EQ(ComMethodName(c.method), c.verb) << c.method;
  }
  EXPECT_EQ(ComMethodName(7), "CONNECT");
}

TEST(ComWebRequestTest, CookiesHeadersAndStatus) {
  FixtureServer server([](const FixtureRequest& request) {
    FixtureReply reply = Ok("gone");
    if (request.target == "/plain") return reply;
    reply.status = 404;
    reply.headerLines = {"set-cookie: a=1; path=/", "SET-COOKIE: b=2"};
    return reply;
  });
  ASSERT_TRUE(server.Ok());

  // The cookie text goes out unchanged; the 404 reply sets two cookies with header names in odd
  // case.
  std::string cookies = "b = 9; c=3";
  std::string received = "stale";
  std::string responseHeaders;
  std::string responseBytes;
  int status = 0;
  EXPECT_EQ(ComWebRequest(server.BaseUrl(), 0, {}, &cookies, &received, nullptr, &responseHeaders,
                          &status, false, {}, {}, 0, {}, {}, 1, nullptr, &responseBytes),
            "gone");
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "b = 9; c=3");
  // A 404 still returns its body; the status is reported, not treated as failure.
  EXPECT_EQ(status, 404);
  EXPECT_EQ(responseBytes, "gone");
  // Names come back as "Set-Cookie"; the status line is not part of the text.
  EXPECT_EQ(responseHeaders, "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nContent-Length: 4");
  EXPECT_EQ(received, "a=1;b=2");  // the merge removes the spaces in the caller's variable
  // The reply's b=2 replaces the caller's b=9, and c, which the reply did not set, is kept.
  EXPECT_EQ(cookies, "a=1; b=2; c=3");

  EXPECT_EQ(ComWebRequest(server.BaseUrl() + "plain", 0, {}, &cookies, &received, nullptr,
                          &responseHeaders, &status),
            "gone");
  // A reply without Set-Cookie empties the received cookies and leaves the merged ones as they
  // were.
  EXPECT_EQ(received, "");
  EXPECT_EQ(cookies, "a=1; b=2; c=3");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(responseHeaders, "Content-Length: 4");
}

TEST(ComWebRequestTest, RedirectsFollowedUnlessSwitchedOff) {
  FixtureServer server([](const FixtureRequest& request) {
    if (request.target != "/start") return Ok("final");
    FixtureReply reply = Ok("moved");
    reply.status = 302;
    reply.headerLines = {"Location: /final"};
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  int status = 0;
  const std::string url = server.BaseUrl() + "start";
  // The 302 is followed to /final by default.
  EXPECT_EQ(ComWebRequest(url, 0, {}, nullptr, nullptr, nullptr, nullptr, &status), "final");
  EXPECT_EQ(status, 200);
  // The ninth argument set to true stops at the redirect, returning its own body and status.
  EXPECT_EQ(ComWebRequest(url, 0, {}, nullptr, nullptr, nullptr, nullptr, &status, true), "moved");
  EXPECT_EQ(status, 302);
}

TEST(ComWebRequestTest, Decodings) {
  FixtureServer server([](const FixtureRequest& request) {
    if (request.target == "/utf8") return Ok("\xE4\xB8\xAD\0tail"s);
    if (request.target == "/escapes") return Ok("a\\u4e2db\0tail"s);
    return Ok("%E4%B8%AD+1\0tail"s);
  });
  ASSERT_TRUE(server.Ok());
  const struct {
    const char* path;
    int decoding;
    std::string result;
  } cases[] = {
      {"utf8", 0, "\xE4\xB8\xAD"}, {"utf8", 1, "中"},  {"escapes", 2, "a中b"},
      {"url", 3, "中 1"},          {"url", 5, "中 1"}, {"url", -2, "中 1"},
  };
  for (const auto& c : cases) {
    std::string bytes;
    EXPECT_EQ(ComWebRequest(server.BaseUrl() + c.path, 0, {}, nullptr, nullptr, nullptr, nullptr,
                            nullptr, false, {}, {}, 0, {}, {}, 1, nullptr, &bytes,
                            static_cast<ResponseDecoding>(c.decoding)),
              c.result)
        << c.path << " " << c.decoding;
    // "tail" ending the bytes shows responseBytes run past the zero byte that cut the result.
    EXPECT_EQ(bytes.find("tail"), bytes.size() - 4) << "responseBytes keep every byte";
  }
}

TEST(ComWebRequestTest, StageTimeouts) {
  const struct {
    int seconds;
    std::optional<long> milliseconds;
  } cases[] = {{0, 15000}, {-5, 15000}, {1, 1000}, {3, 3000}, {-1, std::nullopt}};
  // Positive seconds become milliseconds; -1 alone gives no limit; 0 and other negatives take
  // 15000.
  for (const auto& c : cases) EXPECT_EQ(StageTimeoutMilliseconds(c.seconds), c.milliseconds);

  // A server that answers only after the time-out: the call gives up with nothing.
  FixtureServer server([](const FixtureRequest&) {
    // The 2.5 s wait outlasts the 1 s stage time-out passed as the twelfth argument.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    return Ok();
  });
  ASSERT_TRUE(server.Ok());
  int status = -1;
  std::string responseHeaders = "stale";
  EXPECT_EQ(ComWebRequest(server.BaseUrl(), 0, {}, nullptr, nullptr, nullptr, &responseHeaders,
                          &status, false, {}, {}, 1),
            "");
  // A time-out zeroes the status and clears stale response headers, like any failure.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(responseHeaders, "");
}

TEST(ComWebRequestTest, FailureGivesEmptyOutputs) {
  // Nothing listens on this port, so the connection is refused.
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  std::string cookies = "a = 1";
  std::string received = "stale";
  std::string headers;
  std::string responseHeaders = "stale";
  std::string responseBytes = "stale";
  int status = -1;
  EXPECT_EQ(ComWebRequest(url, 1, "&a=1", &cookies, &received, &headers, &responseHeaders, &status,
                          false, {}, {}, 0, {}, {}, 1, nullptr, &responseBytes),
            "");
  // Even on failure the header text is completed and the cookies are rewritten without spaces,
  // while every reply output is emptied.
  EXPECT_EQ(headers, DefaultHeaders(url));
  EXPECT_EQ(cookies, "a=1");
  EXPECT_EQ(received, "");
  EXPECT_EQ(responseHeaders, "");
  EXPECT_EQ(responseBytes, "");
  EXPECT_EQ(status, 0);

  // A URL that is not http(s) is refused without any transfer.
  EXPECT_EQ(
      ComWebRequest("file:///etc/hostname", 0, {}, nullptr, nullptr, nullptr, nullptr, &status),
      "");
  EXPECT_EQ(status, 0);
}

TEST(ComWebRequestTest, ProxyWithCredentials) {
  // A proxy that wants credentials, in front of a server that wants its own.
  FixtureServer proxy([](const FixtureRequest& request) {
    FixtureReply reply = Ok("through");
    if (request.Header("Proxy-Authorization").empty()) {
      reply.status = 407;
      reply.headerLines = {"Proxy-Authenticate: Basic realm=\"proxy\""};
    } else if (request.target.find("/private") != std::string::npos &&
               request.Header("Authorization").empty()) {
      reply.status = 401;
      reply.headerLines = {"WWW-Authenticate: Basic realm=\"server\""};
    }
    return reply;
  });
  ASSERT_TRUE(proxy.Ok());
  const std::string address = "127.0.0.1:" + std::to_string(proxy.Port());
  const struct {
    const char* name;
    std::string user;
    int target;
    std::string path;
    int status;
    const char* proxyAuthorization;
  } cases[] = {
      {"credentials for the proxy", "user", 1, "/x?y=1", 200, "Basic dXNlcjpwdw=="},
      {"no user: no credentials", "", 1, "/x", 407, ""},
      {"credentials for the server", "user", 0, "/private", 407, ""},
      {"unknown target: no credentials", "user", 2, "/x", 407, ""},
  };
  for (const auto& c : cases) {
    int status = 0;
    // The host never resolves: only the proxy can answer.
    const std::string url = "http://tenlevel.invalid" + c.path;
    // Arguments 11 to 15: proxy address, time-out 0 (the default), user, password and credential
    // target.
    ComWebRequest(url, 0, {}, nullptr, nullptr, nullptr, nullptr, &status, false, {}, address, 0,
                  c.user, "pw", c.target);
    EXPECT_EQ(status, c.status) << c.name;
    FixtureRequest last = proxy.Requests().back();
    // Through a proxy the request line carries the full URL.
    EXPECT_EQ(last.target, url) << c.name;
    EXPECT_EQ(last.Header("Proxy-Authorization"), c.proxyAuthorization) << c.name;
  }
}

TEST(ComWebRequestTest, ServerCredentialsGoOnlyToTheServerThatAsks) {
  FixtureServer proxy([](const FixtureRequest& request) {
    FixtureReply reply = Ok("private");
    if (request.Header("Authorization").empty()) {
      reply.status = 401;
      reply.headerLines = {"WWW-Authenticate: Basic realm=\"server\""};
    }
    return reply;
  });
  ASSERT_TRUE(proxy.Ok());
  int status = 0;
  // The 401 makes the call repeat the request with Authorization, so the proxy sees exactly two
  // requests: the first bare, the second without a proxy header.
  EXPECT_EQ(ComWebRequest("http://tenlevel.invalid/private", 0, {}, nullptr, nullptr, nullptr,
                          nullptr, &status, false, {}, "127.0.0.1:" + std::to_string(proxy.Port()),
                          0, "user", "pw", 0),
            "private");
  EXPECT_EQ(status, 200);
  std::vector<FixtureRequest> requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Authorization"), "");
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic dXNlcjpwdw==");
  EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "");
}

TEST(ComWebRequestTest, SessionReusesItsConnection) {
  FixtureServer server([](const FixtureRequest& request) {
    FixtureReply reply = Ok();
    // reply.close has the fixture close the connection after answering /close.
    reply.close = request.target == "/close";
    return reply;
  });
  ASSERT_TRUE(server.Ok());

  RequestSession session;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ComWebRequest(server.BaseUrl(), 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr,
                            false, {}, {}, 0, {}, {}, 1, &session),
              "ok");
  }
  // Three calls through one session share one connection.
  EXPECT_EQ(server.ConnectionCount(), 1);

  // A connection the server closed is replaced by a new one.
  EXPECT_EQ(ComWebRequest(server.BaseUrl() + "close", 0, {}, nullptr, nullptr, nullptr, nullptr,
                          nullptr, false, {}, {}, 0, {}, {}, 1, &session),
            "ok");
  EXPECT_EQ(ComWebRequest(server.BaseUrl(), 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr,
                          false, {}, {}, 0, {}, {}, 1, &session),
            "ok");
  // After the server closed it, the session opened a second connection.
  EXPECT_EQ(server.ConnectionCount(), 2);

  // Without a session every call has a connection of its own.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ComWebRequest(server.BaseUrl()), "ok");
  // Each call without a session adds a connection: two more, four in all.
  EXPECT_EQ(server.ConnectionCount(), 4);
}

// An installed transport carries the composed request in place of libcurl; its reply becomes the
// outputs as libcurl's would, and a body over the cap is still a failure.
class RecordingTransport final : public WebTransport {
 public:
  std::string url, method, body;
  std::vector<std::string> headerLines;
  HttpReply reply;

  // Records the composed request and answers with the preset reply.
  HttpReply Carry(const HttpRequest& request) override {
    url = request.url;
    method = request.method;
    body = request.body;
    headerLines = request.headerLines;
    return reply;
  }
};

TEST(ComWebRequestTest, InstalledTransportCarriesTheRequest) {
  RecordingTransport transport;
  // A complete 201 reply whose body holds a zero byte and whose Set-Cookie is in lower case.
  transport.reply.complete = true;
  transport.reply.outcome.status = 201;
  transport.reply.statusLine = "HTTP/1.1 201 Created";
  transport.reply.headerLines = "set-cookie: a=1; path=/\r\nX-Kind: test";
  transport.reply.body = "made"s + '\0' + "rest";
  // The transport is global; it is reset to nullptr at the end so later tests use libcurl again.
  SetWebTransport(&transport);
  std::string cookies = "old=2";
  std::string responseHeaders, bytes;
  int status = 0;
  const std::string url = "http://quotes.invalid/list=sh600123";
  WebOutcome outcome;
  EXPECT_EQ(
      ComWebRequest(url, 1, "a=b", &cookies, nullptr, nullptr, &responseHeaders, &status, false, {},
                    {}, 0, {}, {}, 1, nullptr, &bytes, ResponseDecoding::Raw, &outcome),
      "made");
  EXPECT_EQ(transport.url, url);
  EXPECT_EQ(transport.method, "POST");
  EXPECT_EQ(transport.body, "a=b");
  // The caller's cookies reach the transport as a Cookie line.
  EXPECT_NE(std::find(transport.headerLines.begin(), transport.headerLines.end(), "Cookie: old=2"),
            transport.headerLines.end());
  EXPECT_EQ(status, 201);
  EXPECT_EQ(responseHeaders, "Set-Cookie: a=1; path=/\r\nX-Kind: test");
  // The reply's a=1 joins the caller's old=2.
  EXPECT_EQ(cookies, "a=1; old=2");
  EXPECT_EQ(bytes, "made"s + '\0' + "rest");
  EXPECT_TRUE(outcome.Succeeded());

  // One byte over kMaxReplyBytes: the call returns nothing, status 0, and the outcome reports
  // kTooLarge.
  transport.reply.body = std::string(kMaxReplyBytes + 1, 'x');
  EXPECT_EQ(ComWebRequest(url, 0, {}, nullptr, nullptr, nullptr, nullptr, &status, false, {}, {}, 0,
                          {}, {}, 1, nullptr, nullptr, ResponseDecoding::Raw, &outcome),
            "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(outcome.failure, WebFailure::kTooLarge);
  SetWebTransport(nullptr);
}

TEST(CertificateTest, UnknownAuthorityRefusedUnlessItsCaFileIsSet) {
  TlsServer tls([](const std::string&) { return TlsReply{"secure"}; });
  ASSERT_TRUE(tls.Ok());
  int status = -1;
  // The TLS fixture's certificate comes from an authority that is not trusted by default, so both
  // calls fail.
  EXPECT_EQ(ComWebRequest(tls.Url(), 0, {}, nullptr, nullptr, nullptr, nullptr, &status), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(WebRequest(tls.Url()), "");

  // Naming the fixture's CA file lets both request functions reach it.
  SetWebCaFile(tls.CaFile());
  EXPECT_EQ(ComWebRequest(tls.Url(), 0, {}, nullptr, nullptr, nullptr, nullptr, &status), "secure");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(WebRequest(tls.Url()), "secure");
  // Cleared so later requests use the default trust again.
  SetWebCaFile("");

  // The CA file names the certificate, not every name: another host name is still refused.
  SetWebCaFile(tls.CaFile());
  // The same server and port, reached under the name localhost.
  const std::string otherName = "https://localhost:" + std::to_string(tls.Port()) + "/";
  EXPECT_EQ(ComWebRequest(otherName), "");
  SetWebCaFile("");
}

}  // namespace
}  // namespace tenlevel
