/*
 * Checks the URL helpers against tables of inputs and expected results. ParseRequestUrl splits a
 * URL into host, port, path and the secure flag. RequestTargetOf and WireUrl percent-encode the
 * request target, HasLineBreakOrNul scans for raw control bytes, and OriginOf yields the scheme,
 * host and port triple. Each row is checked on its own, and the URL is streamed into every
 * expectation so a failing row names itself.
 */
#include "web/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web/web_request.h"

namespace tenlevel {
namespace {

// Host and scheme are lowercased while the path keeps its case. hostWithPort keeps the port text
// as written; when that text is not a number, port is 0. With several colons the text after the
// last one is the port, so "a:1:2" gives port 2. Bracketed IPv6 hosts keep their brackets and
// inner colons. A missing scheme counts as plain http, and empty input still yields path "/" and
// port 80.
TEST(ParseRequestUrlTest, FourDerivations) {
  const struct {
    std::string url;
    std::string hostWithPort;
    std::string host;
    int port;
    std::string path;
    bool secure;
  } cases[] = {
      {"http://Data.Example:8080/", "data.example:8080", "data.example", 8080, "/", false},
      {"http://data:8080", "data:8080", "data", 8080, "/", false},
      {"data/x?y=1", "data", "data", 80, "/x?y=1", false},
      {"HTTPS://Data/", "data", "data", 443, "/", true},
      {"http://data:ab/", "data:ab", "data", 0, "/", false},
      {"https://h:8443/a", "h:8443", "h", 8443, "/a", true},
      {"http://Data/Path/To?Q=A", "data", "data", 80, "/Path/To?Q=A", false},
      {"127.0.0.1:9000/x", "127.0.0.1:9000", "127.0.0.1", 9000, "/x", false},
      {"http://a:1:2/", "a:1:2", "a", 2, "/", false},
      {"http://x/x/y", "x", "x", 80, "/x/y", false},
      {"http://h/股票?code=1", "h", "h", 80, "/股票?code=1", false},
      {"http://[::1]:8080/x", "[::1]:8080", "[::1]", 8080, "/x", false},
      {"https://[FE80::1]/", "[fe80::1]", "[fe80::1]", 443, "/", true},
      {"[::1]/q?a=1", "[::1]", "[::1]", 80, "/q?a=1", false},
      {"http://[::1]:x/", "[::1]:x", "[::1]", 0, "/", false},
      {"", "", "", 80, "/", false},
      {"http://", "", "", 80, "/", false},
  };
  for (const auto& c : cases) {
    ParsedUrl parsed = ParseRequestUrl(c.url);
    EXPECT_EQ(parsed.hostWithPort, c.hostWithPort) << c.url;
    EXPECT_EQ(parsed.host, c.host) << c.url;
    EXPECT_EQ(parsed.port, c.port) << c.url;
    EXPECT_EQ(parsed.path, c.path) << c.url;
    EXPECT_EQ(parsed.secure, c.secure) << c.url;
  }
}

// Only bytes outside the kept set become uppercase %XX: space, control bytes, DEL, bytes above
// 0x7F and "<>\^`{|}[]. A well-formed escape passes through, but a % not followed by two hex
// digits becomes %25, so "%4" turns into "%254". Everything from # on is dropped.
TEST(RequestTargetTest, OneWireFormForPathAndQuery) {
  const struct {
    std::string given;
    std::string target;
  } cases[] = {
      {"/", "/"},
      {"/a/b?c=1&d=x+y", "/a/b?c=1&d=x+y"},
      {"/list=sh600123", "/list=sh600123"},
      {"/a b?q=c d", "/a%20b?q=c%20d"},
      {"/\xB9\xC9?n=\xD6\xD0", "/%B9%C9?n=%D6%D0"},
      {"/already%20encoded%2f", "/already%20encoded%2f"},
      {"/100%?x=%zz&y=%4", "/100%25?x=%25zz&y=%254"},
      {"/\"<>\\^`{|}[]", "/%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
      {"/tab\there\x7F", "/tab%09here%7F"},
      {"/keep-._~!$&'()*+,;=:@/?", "/keep-._~!$&'()*+,;=:@/?"},
      {"/page#frag ment", "/page"},
      {"?only=query", "?only=query"},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestTargetOf(c.given), c.target) << c.given;

  const struct {
    std::string url;
    std::string wire;
  } urls[] = {
      {"http://h:1/a b?q=\xD6", "http://h:1/a%20b?q=%D6"},
      {"https://[::1]:8443/x y", "https://[::1]:8443/x%20y"},
      {"http://h?q=a b", "http://h?q=a%20b"},
      {"http://h", "http://h"},
      {"h/p q", "h/p%20q"},
      {"http://h/p#f", "http://h/p"},
  };
  // WireUrl encodes only what follows the authority and leaves scheme, host and port as given; a
  // URL with no path gets none added.
  for (const auto& c : urls) EXPECT_EQ(WireUrl(c.url), c.wire) << c.url;
}

TEST(RequestTargetTest, LineBreaksAndNulAreFound) {
  // An encoded CR LF is ordinary text; only the raw bytes count.
  EXPECT_FALSE(HasLineBreakOrNul("http://h/a?b=1%0D%0A"));
  for (const std::string& url :
       {std::string("http://h/\r"), std::string("http://h/\n"), std::string("http://h/\0x", 10),
        std::string("http://h\r\nX: 1/")}) {
    EXPECT_TRUE(HasLineBreakOrNul(url)) << url.size();
  }
}

// Credentials are dropped, so HostWithPort never carries the password. A missing scheme means
// http, and a host containing a space or an empty string gives no origin.
TEST(UrlOriginTest, SchemeHostAndPortAsLibcurlReadsThem) {
  const struct {
    std::string url;
    std::optional<UrlOrigin> origin;
  } cases[] = {
      {"http://127.0.0.1:8080/x", UrlOrigin{"http", "127.0.0.1", 8080}},
      {"HTTP://Data.Example/", UrlOrigin{"http", "data.example", 80}},
      {"https://user:pw@h/", UrlOrigin{"https", "h", 443}},
      {"http://[::1]:81/", UrlOrigin{"http", "[::1]", 81}},
      {"h:99/p", UrlOrigin{"http", "h", 99}},
      {"http://bad host/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<UrlOrigin> origin = OriginOf(c.url);
    // ASSERT ends the row before an empty optional could be dereferenced.
    ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.url;
    if (origin) {
      EXPECT_EQ(*origin, *c.origin) << c.url;
      EXPECT_EQ(origin->HostWithPort().find("pw"), std::string::npos) << c.url;
    }
  }
}

}  // namespace
}  // namespace tenlevel
