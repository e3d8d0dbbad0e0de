// What no URL, cookie, header value or redirect can make either request path do: add a line to
// the request, send the body to another origin, or put bytes on the wire that a request target
// may not hold.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fixture_server.h"
#include "support/tls_server.h"
#include "web/com_web_request.h"
#include "web/web_outcome.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

using std::string_literals::operator""s;

// The request as both paths make it: WebRequest's POST and ComWebRequest's GET.
struct Path {
  const char* name;
  // Both paths are called through one signature so every safety case runs against each of them.
  // The POST sends a fixed body holding a key; the GET sends none.
  std::function<std::string(const std::string& url, std::string* cookies, std::string* headers,
                            WebOutcome* outcome)>
      send;
};

// Index 0 is the POST path and index 1 the GET path; the credential table further down refers to
// them by index.
const Path kPaths[] = {
    {"WebRequest",
     [](const std::string& url, std::string* cookies, std::string* headers, WebOutcome* outcome) {
       return WebRequest(url, 1, "&key=K", cookies, nullptr, headers, nullptr, false, nullptr, {},
                         outcome);
     }},
    {"ComWebRequest",
     [](const std::string& url, std::string* cookies, std::string* headers, WebOutcome* outcome) {
       return ComWebRequest(url, 0, {}, cookies, nullptr, headers, nullptr, nullptr, false, {}, {},
                            0, {}, {}, 1, nullptr, nullptr, ResponseDecoding::Raw, outcome);
     }},
};

TEST(RequestSafetyTest, NoTextAddsALine) {
  FixtureServer server([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(server.Ok());
  const struct {
    const char* name;
    std::string urlTail;
    std::string cookies;
    std::string headers;
    bool sent;  // false: refused before anything is composed
  } cases[] = {
      {"CRLF in the query", "q?a=1\r\nX-Evil: 2", "", "", false},
      {"CRLF splitting the request line", "q HTTP/1.1\r\nX-Evil: 2\r\n\r\nGET /", "", "", false},
      {"LF in the path", "q\nX-Evil: 2", "", "", false},
      {"CR in the path", "q\rX-Evil: 2", "", "", false},
      {"NUL in the path", "q\0X-Evil: 2"s, "", "", false},
      {"CRLF in the cookies", "q", "a=1\r\nX-Evil: 2", "", true},
      {"NUL and CR in the cookies", "q", "a=1\0\rX-Evil: 2"s, "", true},
      {"CR in a header value", "q", "", "X-Probe: v\rX-Evil: 2", true},
      {"LF in a header value", "q", "", "X-Probe: v\nX-Evil: 2", true},
      {"NUL in a header value", "q", "", "X-Probe: v\0X-Evil: 2"s, true},
  };
  // Characters that could split the request are refused in the URL itself, before anything is
  // sent, and the caller's headers string is left as it was. In cookies and header values the same
  // characters are dropped and the request still goes out. So a=1\r\nX-Evil: 2 arrives as the
  // single Cookie value a=1X-Evil: 2.
  for (const Path& path : kPaths) {
    for (const auto& c : cases) {
      const size_t before = server.RequestCount();
      // Fresh copies for every call, since a path may write into these strings when it composes
      // and sends a request.
      std::string cookies = c.cookies;
      std::string headers = c.headers;
      WebOutcome outcome;
      const std::string result =
          path.send(server.BaseUrl() + c.urlTail, &cookies, &headers, &outcome);
      const std::string label = std::string(path.name) + ": " + c.name;
      if (!c.sent) {
        EXPECT_EQ(result, "") << label;
        EXPECT_EQ(WebFailurePhrase(outcome), "unusable URL") << label;
        EXPECT_EQ(server.RequestCount(), before) << label;
        EXPECT_EQ(headers, c.headers) << label << ": nothing composed";
        continue;
      }
      EXPECT_EQ(result, "ok") << label;
      ASSERT_EQ(server.RequestCount(), before + 1) << label;
      const FixtureRequest request = server.Requests().back();
      EXPECT_EQ(request.target, "/q") << label;
      EXPECT_EQ(request.Header("X-Evil"), "") << label;
      // Every line of the head is whole: no stray CR, LF or NUL inside one.
      for (const auto& [name, value] : request.headers) {
        // The s literal keeps the NUL in the set searched for; a plain literal would end at it and
        // search only for CR and LF.
        EXPECT_EQ((name + value).find_first_of("\r\n\0"s), std::string::npos) << label;
      }
      if (!c.cookies.empty()) {
        EXPECT_EQ(request.Header("Cookie"), "a=1X-Evil: 2") << label;
      }
      if (!c.headers.empty()) {
        EXPECT_EQ(request.Header("X-Probe"), "vX-Evil: 2") << label;
      }
    }
  }
}

TEST(RequestSafetyTest, PathAndQueryGoOnTheWireInOneForm) {
  FixtureServer server([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(server.Ok());
  const struct {
    std::string tail;
    const char* target;
  } cases[] = {
      {"a b?q=c d", "/a%20b?q=c%20d"}, {"\xD6\xD0?n=\xB9\xC9", "/%D6%D0?n=%B9%C9"},
      {"x?y=%41%zz", "/x?y=%41%25zz"}, {"x|y?{z}", "/x%7Cy?%7Bz%7D"},
      {"page#fragment", "/page"},
  };
  // Bytes a request target may not hold (space, GBK bytes, |, {, }) are percent-encoded. A valid
  // escape such as %41 is kept, while a '%' not followed by two hex digits becomes %25. The
  // fragment is never sent.
  for (const Path& path : kPaths) {
    for (const auto& c : cases) {
      EXPECT_EQ(path.send(server.BaseUrl() + c.tail, nullptr, nullptr, nullptr), "ok") << path.name;
      EXPECT_EQ(server.Requests().back().target, c.target) << path.name << ": " << c.target;
    }
  }
}

TEST(RequestSafetyTest, Ipv6LiteralsInBrackets) {
  FixtureServer server([](const FixtureRequest&) { return Ok(); }, FixtureServer::Loopback::kIpv6);
  // A machine without an IPv6 loopback reports this test as skipped rather than failed.
  if (!server.Ok()) GTEST_SKIP() << "this machine has no IPv6 loopback address (::1)";
  const std::string host = "[::1]:" + std::to_string(server.Port());
  for (const Path& path : kPaths) {
    EXPECT_EQ(path.send("http://" + host + "/v6?q=1", nullptr, nullptr, nullptr), "ok")
        << path.name;
    ASSERT_GT(server.RequestCount(), 0u) << path.name;
    EXPECT_EQ(server.Requests().back().target, "/v6?q=1") << path.name;
    // The Host header must keep the brackets and the port exactly as written in the URL.
    EXPECT_EQ(server.Requests().back().Header("Host"), host) << path.name;
  }
}

// The data service's POST carries the access key: it follows a redirect only to its own origin.
TEST(RequestSafetyTest, PostFollowsRedirectsOnlyToItsOwnOrigin) {
  FixtureServer elsewhere([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(elsewhere.Ok());
  const std::string elsewhereUrl = elsewhere.BaseUrl() + "stolen";
  // The handler takes the status from the three characters after the leading slash and the
  // Location from everything after the second slash. For example, /307//next answers 307 with
  // Location /next.
  FixtureServer server([elsewhereUrl](const FixtureRequest& request) {
    if (request.target.starts_with("/next")) return Ok();
    FixtureReply reply;
    reply.status = std::stoi(request.target.substr(1, 3));
    reply.headerLines = {"Location: " + request.target.substr(5)};
    if (reply.headerLines[0] == "Location: elsewhere") reply.headerLines[0] += ": " + elsewhereUrl;
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  const std::string port = std::to_string(server.Port());
  const std::string elsewherePort = std::to_string(elsewhere.Port());
  const struct {
    std::string path;  // "/<status>/<location>"
    std::string phrase;
    const char* method;  // at the final target; null when refused
    // 307 and 308 must repeat the POST with its body, while 301, 302 and 303 continue as a GET
    // without one. A different port (even with credentials in the URL), another host name for the
    // same address (localhost) or a change of scheme counts as another origin. Such a redirect is
    // refused, and the refusal names the target.
    const char* body;
  } cases[] = {
      {"/307//next", "", "POST", "&key=K"},
      {"/308/http://127.0.0.1:" + port + "/next", "", "POST", "&key=K"},
      {"/302//next", "", "GET", ""},
      {"/303//next", "", "GET", ""},
      {"/301//next", "", "GET", ""},
      {"/307/" + elsewhereUrl, "redirect to another host refused: 127.0.0.1:" + elsewherePort,
       nullptr, nullptr},
      {"/308/http://user:pw@127.0.0.1:" + elsewherePort + "/",
       "redirect to another host refused: 127.0.0.1:" + elsewherePort, nullptr, nullptr},
      {"/302/http://localhost:" + port + "/next",
       "redirect to another host refused: localhost:" + port, nullptr, nullptr},
      {"/307/https://127.0.0.1:" + port + "/next",
       "redirect to another host refused: https://127.0.0.1:" + port, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const size_t before = server.RequestCount();
    WebOutcome outcome;
    // c.path.substr(1) drops the leading slash because BaseUrl already ends in one.
    const std::string result = WebRequest(server.BaseUrl() + c.path.substr(1), 1, "&key=K", nullptr,
                                          nullptr, nullptr, nullptr, false, nullptr, {}, &outcome);
    EXPECT_EQ(WebFailurePhrase(outcome), c.phrase) << c.path;
    EXPECT_EQ(result, c.method != nullptr ? "ok" : "") << c.path;
    // A refused redirect still costs the first request; a followed one costs two.
    EXPECT_EQ(server.RequestCount(), before + (c.method != nullptr ? 2 : 1)) << c.path;
    if (c.method != nullptr) {
      EXPECT_EQ(server.Requests().back().method, c.method) << c.path;
      EXPECT_EQ(server.Requests().back().body, c.body) << c.path;
    }
  }
  EXPECT_EQ(elsewhere.RequestCount(), 0u) << "the body reached another origin";
}

// The quote lookup's GET carries no secret: it follows redirects anywhere, but never from https
// down to http.
TEST(RequestSafetyTest, GetFollowsRedirectsButNeverDownToHttp) {
  FixtureServer plain([](const FixtureRequest&) { return Ok(); });
  ASSERT_TRUE(plain.Ok());
  const std::string plainUrl = plain.BaseUrl() + "plain";
  TlsServer tls([plainUrl](const std::string& target) {
    // /down answers 302 from https to the plain server, while /secure answers with a relative 301
    // that stays on https.
    if (target == "/down") return TlsReply{"", 302, plainUrl};
    if (target == "/secure") return TlsReply{"", 301, "/final"};
    return TlsReply{"final"};
  });
  ASSERT_TRUE(tls.Ok());
  SetWebCaFile(tls.CaFile());
  // The short form uses the defaults, and the redirect within https is followed to /final.
  EXPECT_EQ(ComWebRequest(tls.Url() + "secure"), "final");
  WebOutcome outcome;
  EXPECT_EQ(
      ComWebRequest(tls.Url() + "down", 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr, false,
                    {}, {}, 0, {}, {}, 1, nullptr, nullptr, ResponseDecoding::Raw, &outcome),
      "");
  // The refusal names the plain target with its scheme, and the plain server receives no request
  // at all.
  EXPECT_EQ(WebFailurePhrase(outcome),
            "redirect to another host refused: http://127.0.0.1:" + std::to_string(plain.Port()));
  SetWebCaFile("");
  EXPECT_EQ(plain.RequestCount(), 0u);

  // From http, another origin is fine.
  FixtureServer start([plainUrl](const FixtureRequest&) {
    FixtureReply reply;
    reply.status = 302;
    reply.headerLines = {"Location: " + plainUrl};
    return reply;
  });
  ASSERT_TRUE(start.Ok());
  // From http, a redirect to another origin is followed and reaches the plain server once.
  EXPECT_EQ(ComWebRequest(start.BaseUrl()), "ok");
  EXPECT_EQ(plain.RequestCount(), 1u);
}

// Credentials in a URL authorise its own request on both paths, a redirect on its origin
// included, and never travel in the Referer: neither to the server nor to another origin a
// redirect leads to (which gets no Authorization either).
TEST(RequestSafetyTest, UrlCredentialsAuthoriseTheRequestButNeverTravelInTheReferer) {
  FixtureServer elsewhere([](const FixtureRequest&) { return Ok("elsewhere"); });
  ASSERT_TRUE(elsewhere.Ok());
  const std::string elsewhereUrl = elsewhere.BaseUrl();
  FixtureServer server([elsewhereUrl](const FixtureRequest& request) {
    // Any request without the expected Basic credentials gets 401. A result of "private" therefore
    // proves the credentials were sent, including on the request that follows the relative
    // redirect.
    FixtureReply reply = Ok("private");
    if (request.Header("Authorization") != "Basic dXNlcjpwQHNz") {  // user, p@ss
      reply.status = 401;
      reply.headerLines = {"WWW-Authenticate: Basic realm=\"service\""};
    } else if (request.target == "/away") {
      reply.status = 302;
      reply.headerLines = {"Location: " + elsewhereUrl};
    } else if (request.target == "/relative") {
      reply.status = 307;
      reply.headerLines = {"Location: /private"};
    }
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  const std::string hostAndPort = "127.0.0.1:" + std::to_string(server.Port());
  const struct {
    const Path& path;
    const char* target;
    const char* result;
  } cases[] = {
      {kPaths[0], "/private", "private"},
      {kPaths[1], "/private", "private"},
      {kPaths[0], "/relative", "private"},
      {kPaths[1], "/relative", "private"},
      {kPaths[0], "/away", ""},  // refused: the data path stays on its origin
      {kPaths[1], "/away", "elsewhere"},
  };
  for (const auto& c : cases) {
    WebOutcome outcome;
    EXPECT_EQ(
        c.path.send("http://user:p%40ss@" + hostAndPort + c.target, nullptr, nullptr, &outcome),
        c.result)
        << c.path.name << " " << c.target << ": " << WebFailurePhrase(outcome);
    // The last request the server saw must carry a Referer without the user:password part. For a
    // direct request that is its own URL; after /relative it is the URL that redirected.
    const FixtureRequest asked = server.Requests().back();
    EXPECT_EQ(asked.Header("Referer"), "http://" + hostAndPort + c.target) << c.path.name;
  }
  // Only the GET path's /away reaches the other origin. It must arrive with the redirecting URL as
  // Referer and without any Authorization header.
  ASSERT_EQ(elsewhere.RequestCount(), 1u);
  const FixtureRequest redirected = elsewhere.Requests()[0];
  EXPECT_EQ(redirected.Header("Referer"), "http://" + hostAndPort + "/away");
  EXPECT_EQ(redirected.Header("Authorization"), "");
}

}  // namespace
}  // namespace tenlevel
