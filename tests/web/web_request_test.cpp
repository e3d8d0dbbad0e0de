/*
 * Drives WebRequest against loopback FixtureServer instances and checks both what reaches the
 * server and what comes back through the in/out arguments. The cases cover the header text built
 * around the caller's own, method codes and body choice, the cookie merge, normalising of the raw
 * reply header block, redirects, the reply size cap, proxy precedence, failures that leave an
 * empty result, and a stop request ending a running transfer. Each server records the requests it
 * got, and the tests read them back after each call.
 */
#include "web/web_request.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "runtime/worker_context.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// The agent line the server sees when the caller's header text names no user-agent.
constexpr char kAgentLine[] = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n";
constexpr char kDefaultTail[] =
    "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";

// The header text WebRequest adds for `url` when the caller gave none.
std::string DefaultHeaders(const std::string& url) {
  // Lines are joined by CRLF with none at the end, which is why a cookie line is appended as
  // "\r\nCookie: ...".
  return "Accept: */*\r\nReferer: " + url + kDefaultTail;
}

// A loopback port that nothing listens on.
int ClosedPort() {
  // Binding to port 0 lets the kernel pick a free loopback port; getsockname reads which one, and
  // closing the socket leaves nothing listening there.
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

// A caller's Accept line replaces the default Accept, but the Referer and the remaining defaults
// are still added. The Accept search is case-sensitive, so "accept:" gets the full defaults after
// it, while a lowercase user-agent line still suppresses the default agent. The headers argument
// comes back holding exactly the text that was sent.
TEST(WebRequestTest, SendsHeaderTextInOrder) {
  FixtureServer server([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(server.Ok());
  const std::string url = server.BaseUrl() + "q";
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
  const struct {
    const char* name;
    std::string headers;
    const char* cookies;  // null: omitted
    std::string headersAfter;
    bool defaultAgent;
  } cases[] = {
      {"defaults", "", nullptr, DefaultHeaders(url), true},
      {"extra accept", "Accept: text/html", nullptr,
       "Accept: text/html\r\nReferer: " + url + kDefaultTail, true},
      {"cookies", "", "a=1; b=2", DefaultHeaders(url) + "\r\nCookie: a=1; b=2", true},
      {"empty cookies send no cookie line", "", "", DefaultHeaders(url), true},
      {"own agent replaces the default", "user-agent:  probe/1 ", nullptr,
       "user-agent:  probe/1 \r\n" + DefaultHeaders(url), false},
      {"search is case-sensitive", "accept: x/y", nullptr, "accept: x/y\r\n" + DefaultHeaders(url),
       true},
  };
  for (const auto& c : cases) {
    size_t before = server.RequestCount();
    std::string headers = c.headers;
    std::string cookies = c.cookies != nullptr ? c.cookies : "";
    // An empty cookie string is still passed but adds no Cookie line; a null pointer omits cookies
    // altogether.
    EXPECT_EQ(WebRequest(url, 0, {}, c.cookies != nullptr ? &cookies : nullptr, nullptr, &headers),
              "ok")
        << c.name;
    EXPECT_EQ(headers, c.headersAfter) << c.name;
    ASSERT_EQ(server.RequestCount(), before + 1) << c.name;
    FixtureRequest request = server.Requests().back();
    EXPECT_EQ(request.method, "GET") << c.name;
    EXPECT_EQ(request.target, "/q") << c.name;
    EXPECT_EQ(request.version, "HTTP/1.1") << c.name;
    // libcurl's Host (and our agent when the caller named none), then exactly our header text.
    EXPECT_EQ(request.headerText, host + (c.defaultAgent ? kAgentLine : "") + c.headersAfter)
        << c.name;
  }
}

// Method 0 is GET, 1 POST, 2 HEAD, and any other value, including 5 and -1, falls back to GET.
TEST(WebRequestTest, MethodsAndBodies) {
  FixtureServer server([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(server.Ok());
  const struct {
    const char* name;
    int method;
    std::string postText;
    std::string postBytes;
    const char* verb;
    std::string sentBody;
    // The body the request chose, written back into postBytes. HEAD still records its text there
    // though nothing is sent, while GET leaves it empty.
    std::string postBytesAfter;
    std::string result;
  } cases[] = {
      {"GET sends no body", 0, "&a=1", "", "GET", "", "", "ok"},
      {"method 5 is GET", 5, "&a=1", "", "GET", "", "", "ok"},
      {"method -1 is GET", -1, "&a=1", "", "GET", "", "", "ok"},
      {"POST sends the text", 1, "&a=1", "", "POST", "&a=1", "&a=1", "ok"},
      {"POST prefers the bytes", 1, "&a=1", std::string("b\0c", 3), "POST", std::string("b\0c", 3),
       std::string("b\0c", 3), "ok"},
      {"POST with nothing", 1, "", "", "POST", "", "", "ok"},
      {"HEAD reads no body", 2, "&h=1", "", "HEAD", "", "&h=1", ""},
      {"large POST without Expect", 1, std::string(2u << 20, 'p'), "", "POST",
       std::string(2u << 20, 'p'), std::string(2u << 20, 'p'), "ok"},
  };
  for (const auto& c : cases) {
    std::string postBytes = c.postBytes;
    std::string result = WebRequest(server.BaseUrl(), c.method, c.postText, nullptr, nullptr,
                                    nullptr, nullptr, false, &postBytes);
    // HEAD returns an empty result because no body is read.
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(postBytes, c.postBytesAfter) << c.name;
    FixtureRequest request = server.Requests().back();
    EXPECT_EQ(request.method, c.verb) << c.name;
    EXPECT_EQ(request.body, c.sentBody) << c.name;
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded") << c.name;
    // Even the 2u << 20 = 2 097 152-byte POST goes out without an Expect header.
    EXPECT_EQ(request.Header("Expect"), "") << c.name;
    std::string length = request.Header("Content-Length");
    // Content-Length appears only on POST and then equals the bytes sent, 0 for an empty body.
    EXPECT_EQ(length, c.method == 1 ? std::to_string(c.sentBody.size()) : "") << c.name;
  }
}

TEST(WebRequestTest, CookiesInAndOut) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply reply = Ok();
    reply.headerLines = {"set-cookie: a=1; path=/", "Set-Cookie: b=2"};
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  const std::string expectedBlock =
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nContent-Length: 2";

  // The caller's string is sent unchanged, spaces included. Afterwards the received cookies
  // replace sent ones of the same name (b=2 over b = 9), c=3 is kept after them, and the path
  // attribute is dropped.
  std::string cookies = "b = 9; c=3";
  std::string received = "stale";
  std::string responseHeaders;
  EXPECT_EQ(WebRequest(server.BaseUrl(), 1, "&x=1", &cookies, &received, nullptr, &responseHeaders),
            "ok");
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "b = 9; c=3");
  // The block runs from the status line through the reply's headers and ends without the blank
  // line.
  EXPECT_EQ(responseHeaders, expectedBlock);
  EXPECT_EQ(received, "a=1;b=2");  // the merge removes the spaces in the caller's variable too
  EXPECT_EQ(cookies, "a=1; b=2; c=3");

  // Given empty: nothing sent, the merge still runs.
  cookies.clear();
  WebRequest(server.BaseUrl(), 0, {}, &cookies, &received);
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "");
  EXPECT_EQ(cookies, "a=1; b=2");

  // Omitted: the received cookies are still reported, and no merge happens.
  received.clear();
  WebRequest(server.BaseUrl(), 0, {}, nullptr, &received);
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "");
  // Without a merge the received cookies are joined by "; " rather than ";".
  EXPECT_EQ(received, "a=1; b=2");
}

// Bare LF line ends in the reply become CRLF in responseHeaders. A CR inside a header value stays
// inside the cookie value instead of starting a header of its own.
TEST(WebRequestTest, RawHeaderBlockIsNormalisedAndCannotInjectHeaders) {
  FixtureServer server([](const FixtureRequest& request) {
    FixtureReply reply;
    if (request.target == "/bare") {
      reply.raw = "HTTP/1.1 200 OK\nSet-Cookie: z=1\nContent-Length: 2\n\nok";
    } else if (request.target == "/cr") {
      reply.raw = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\rX-Injected: 1\r\nContent-Length: 0\r\n\r\n";
    }
    return reply;
  });
  ASSERT_TRUE(server.Ok());

  std::string received;
  std::string responseHeaders;
  EXPECT_EQ(
      WebRequest(server.BaseUrl() + "bare", 0, {}, nullptr, &received, nullptr, &responseHeaders),
      "ok");
  EXPECT_EQ(responseHeaders, "HTTP/1.1 200 OK\r\nSet-Cookie: z=1\r\nContent-Length: 2");
  EXPECT_EQ(received, "z=1");

  // A cookie holding a CR comes back in the next request's Cookie line, never as a line of its own.
  std::string cookies;
  WebRequest(server.BaseUrl() + "cr", 0, {}, &cookies);
  // The space after the colon is gone and the CR remains inside one cookie value.
  EXPECT_EQ(cookies, "a=1\rX-Injected:1");
  WebRequest(server.BaseUrl(), 0, {}, &cookies);
  FixtureRequest request = server.Requests().back();
  EXPECT_EQ(request.Header("X-Injected"), "");
  // On the way out the CR is removed, so the text reaches the server inside the single Cookie
  // header and no X-Injected header appears.
  EXPECT_EQ(request.Header("Cookie"), "a=1X-Injected:1");
}

// Redirects are followed by default; passing true as the eighth argument switches this off.
TEST(WebRequestTest, RedirectsFollowedUnlessSwitchedOff) {
  FixtureServer server([](const FixtureRequest& request) {
    if (request.target == "/start") {
      FixtureReply reply = Ok("moved");
      reply.status = 302;
      reply.headerLines = {"Location: /final", "Set-Cookie: r=1"};
      return reply;
    }
    FixtureReply reply = Ok("final");
    reply.headerLines = {"Set-Cookie: f=2"};
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  const std::string url = server.BaseUrl() + "start";

  std::string received;
  std::string responseHeaders;
  EXPECT_EQ(WebRequest(url, 0, {}, nullptr, &received, nullptr, &responseHeaders), "final");
  // After a followed redirect the headers and received cookies describe only the final reply, so
  // the 302's r=1 is not reported.
  EXPECT_EQ(responseHeaders, "HTTP/1.1 200 OK\r\nSet-Cookie: f=2\r\nContent-Length: 5");
  EXPECT_EQ(received, "f=2");
  ASSERT_EQ(server.RequestCount(), 2u);
  EXPECT_EQ(server.Requests()[1].target, "/final");

  EXPECT_EQ(WebRequest(url, 0, {}, nullptr, &received, nullptr, &responseHeaders, true), "moved");
  EXPECT_EQ(responseHeaders,
            "HTTP/1.1 302 Found\r\nLocation: /final\r\nSet-Cookie: r=1\r\nContent-Length: 5");
  EXPECT_EQ(received, "r=1");
  // With following switched off, a single request is made and the 302's own body and headers are
  // returned.
  EXPECT_EQ(server.RequestCount(), 3u);
}

TEST(WebRequestTest, ReplyOverTheCapIsAFailure) {
  const std::string atCap(kMaxReplyBytes, 'x');
  FixtureServer server([&atCap](const FixtureRequest& request) {
    FixtureReply reply;
    reply.body = atCap;
    if (request.target.find("over") != std::string::npos) reply.body += 'x';
    // The lengthless variants check the cap when the reply declares no length in advance.
    reply.lengthless = request.target.find("lengthless") != std::string::npos;
    reply.headerLines = {"Set-Cookie: big=1"};
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  const struct {
    const char* path;
    bool fits;
  } cases[] = {
      {"at", true},
      {"over", false},
      {"at-lengthless", true},
      {"over-lengthless", false},
  };
  for (const auto& c : cases) {
    std::string received = "stale";
    std::string responseHeaders = "stale";
    std::string result =
        WebRequest(server.BaseUrl() + c.path, 0, {}, nullptr, &received, nullptr, &responseHeaders);
    // An over-cap reply clears the result, the received cookies and the header block, overwriting
    // the "stale" values.
    EXPECT_EQ(result.size(), c.fits ? kMaxReplyBytes : 0u) << c.path;
    EXPECT_EQ(received, c.fits ? "big=1" : "") << c.path;
    EXPECT_EQ(responseHeaders.empty(), !c.fits) << c.path;
  }
}

// The .invalid name never resolves, so only the caller's proxy can answer; the absolute-form
// request target proves the request went through it.
TEST(WebRequestTest, CallersProxyWinsOverTheEnvironment) {
  FixtureServer server([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(server.Ok());
  const std::string proxy = "127.0.0.1:" + std::to_string(server.Port());

  // The host never resolves: only the proxy can answer. The environment's proxy is dead.
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(ClosedPort());
  // http_proxy is set for this one call and removed right after, so the dead proxy does not reach
  // other tests.
  setenv("http_proxy", deadProxy.c_str(), 1);
  std::string result = WebRequest("http://tenlevel.invalid/x?y=1", 0, {}, nullptr, nullptr, nullptr,
                                  nullptr, false, nullptr, proxy);
  unsetenv("http_proxy");
  EXPECT_EQ(result, "ok");
  EXPECT_EQ(server.Requests().back().target, "http://tenlevel.invalid/x?y=1");
}

TEST(WebRequestTest, UnreachableHostGivesEmptyResult) {
  const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  std::string cookies = "a = 1";
  std::string received = "stale";
  std::string headers;
  std::string responseHeaders = "stale";
  std::string postBytes;
  EXPECT_EQ(WebRequest(url, 1, "&a=1", &cookies, &received, &headers, &responseHeaders, false,
                       &postBytes),
            "");
  // The request was built, so the in/out variables carry what it would have sent.
  EXPECT_EQ(headers, DefaultHeaders(url) + "\r\nCookie: a = 1");
  EXPECT_EQ(postBytes, "&a=1");
  // Reply-side outputs are cleared, not left stale.
  EXPECT_EQ(responseHeaders, "");
  EXPECT_EQ(received, "");
  // Even on failure the cookie argument comes back normalised, so "a = 1" becomes "a=1".
  EXPECT_EQ(cookies, "a=1");
}

// A space in the host makes the URL unusable before any request is built. The headers, postBytes
// and responseHeaders arguments keep their values.
TEST(WebRequestTest, UnusableUrlChangesNothing) {
  std::string headers = "X: 1";
  std::string postBytes;
  std::string responseHeaders = "kept";
  EXPECT_EQ(WebRequest("http://bad host/", 1, "&a=1", nullptr, nullptr, &headers, &responseHeaders,
                       false, &postBytes),
            "");
  EXPECT_EQ(headers, "X: 1");
  EXPECT_EQ(postBytes, "");
  EXPECT_EQ(responseHeaders, "kept");
}

// kDrip keeps the reply trickling, so the transfer never finishes on its own.
TEST(WebRequestTest, StopRequestAbortsARunningTransfer) {
  auto server = std::make_unique<FixtureServer>([](const FixtureRequest&) {
    FixtureReply reply;
    reply.fault = FixtureFault::kDrip;
    return reply;
  });
  ASSERT_TRUE(server->Ok());
  std::promise<std::string> done;
  std::future<std::string> result = done.get_future();
  std::jthread worker([&done, url = server->BaseUrl()](std::stop_token stop) {
    // WorkerScope gives WebRequest this thread's stop token, so request_stop on the jthread
    // reaches the running transfer.
    WorkerScope scope(stop);
    done.set_value(WebRequest(url));
  });
  // The stop is sent only after the server has the request, so it hits a transfer in progress
  // rather than one not yet started.
  EXPECT_TRUE(server->WaitForRequests(1));
  worker.request_stop();
  // The dripping reply never ends by itself; only the stop can end the call. The bound only
  // keeps a broken build from hanging: stopping the server ends the transfer either way.
  bool stopped = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // The server is destroyed before the checks, so even a failed stop cannot leave the worker
  // blocked when the jthread joins.
  server.reset();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(result.get(), "");
}

}  // namespace
}  // namespace tenlevel
