// The one proxy rule of both request paths, tried against loopback peers: an origin server, a
// forwarding proxy (one open, one that wants credentials), a TLS server behind CONNECT, and ports
// that refuse.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/fixture_server.h"
#include "support/forwarding_proxy.h"
#include "support/tls_server.h"
#include "web/com_web_request.h"
#include "web/proxy_route.h"
#include "web/web_outcome.h"
#include "web/web_request.h"

namespace tenlevel {
namespace {

// Every variable ProxyEnvironment clears before and after a case, so no case inherits a proxy from
// the machine running the tests or from an earlier case.
constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                           "no_proxy",    "NO_PROXY",   "TENLEVEL_PROXY"};

// Sets exactly `variables` among the proxy variables for its lifetime, and applies the settings
// the environment gives; afterwards none of them is set and the proxy setting is empty again.
class ProxyEnvironment {
 public:
  // The order is clear, set, then load. LoadSettings runs only after the variables are in place,
  // so a setting given through the environment, such as TENLEVEL_PROXY in the rows below, reaches
  // SetWebProxy for this case.
  explicit ProxyEnvironment(const std::map<std::string, std::string>& variables) {
    Clear();
    for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
    SetWebProxy(LoadSettings().proxy);
  }
  // The proxy setting is reset as well as the variables, so later tests start with direct
  // requests.
  ~ProxyEnvironment() {
    Clear();
    SetWebProxy("");
  }

 private:
  static void Clear() {
    // Unsetting a variable that is not set is harmless, so every name is cleared unconditionally.
    for (const char* name : kProxyVariables) unsetenv(name);
  }
};

// Entries may be separated by commas or spaces. A domain matches itself and its subdomains
// case-insensitively, but not a name that merely ends with it (badexample.com). CIDR ranges match
// addresses inside them, a bracketed IPv6 host matches an unbracketed entry, and a prefix longer
// than the address (/40 for IPv4) matches nothing.
TEST(ProxyRouteTest, NoProxyList) {
  const struct {
    const char* list;
    const char* host;
    bool names;
  } cases[] = {
      {"*", "anything.example", true},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.2", false},
      {"localhost, 127.0.0.0/8", "127.9.9.9", true},
      {"10.0.0.0/8", "11.0.0.1", false},
      {"::1", "[::1]", true},
      {"fd00::/8", "[fd12::1]", true},
      {"fd00::/8", "[fe80::1]", false},
      {"example.com", "example.com", true},
      {"example.com", "data.Example.COM", true},
      {".example.com", "data.example.com", true},
      {"example.com", "badexample.com", false},
      {"example.com.", "example.com.", true},
      {"a.example,b.example c.example", "c.example", true},
      {"", "127.0.0.1", false},
      {"127.0.0.1/40", "127.0.0.1", false},
      {"*.example", "x.example", false},  // only a lone "*" is a wildcard
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NoProxyNames(c.list, c.host), c.names) << c.list << " / " << c.host;
  }
}

// The rows pin this precedence: the caller's proxy first, then TENLEVEL_PROXY, where none means
// direct and no_proxy is not consulted. Next comes the scheme's own variable; https also accepts
// HTTPS_PROXY, but http ignores HTTP_PROXY. Last is all_proxy/ALL_PROXY, and no_proxy can send the
// host direct. A variable that is set but empty means direct rather than falling through to
// all_proxy.
TEST(ProxyRouteTest, ChoiceFollowsOneRule) {
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* scheme;
    const char* callerProxy;
    const char* route;
  } cases[] = {
      {"nothing set", {}, "http", "", ""},
      {"http_proxy", {{"http_proxy", "http://p:1"}}, "http", "", "http://p:1"},
      {"upper-case HTTP_PROXY is not read", {{"HTTP_PROXY", "http://p:1"}}, "http", "", ""},
      {"https_proxy", {{"https_proxy", "http://p:2"}}, "https", "", "http://p:2"},
      {"HTTPS_PROXY", {{"HTTPS_PROXY", "http://p:2"}}, "https", "", "http://p:2"},
      {"http_proxy is not for https", {{"http_proxy", "http://p:1"}}, "https", "", ""},
      {"ALL_PROXY", {{"ALL_PROXY", "socks5h://p:3"}}, "https", "", "socks5h://p:3"},
      {"own variable before all_proxy",
       {{"http_proxy", "http://p:1"}, {"all_proxy", "http://p:3"}},
       "http",
       "",
       "http://p:1"},
      {"an empty variable is direct",
       {{"http_proxy", ""}, {"all_proxy", "http://p:3"}},
       "http",
       "",
       ""},
      {"no_proxy names the host",
       {{"http_proxy", "http://p:1"}, {"no_proxy", "127.0.0.1"}},
       "http",
       "",
       ""},
      {"NO_PROXY names the host",
       {{"http_proxy", "http://p:1"}, {"NO_PROXY", "*"}},
       "http",
       "",
       ""},
      {"setting over variables",
       {{"http_proxy", "http://p:1"}, {"TENLEVEL_PROXY", "http://s:9"}},
       "http",
       "",
       "http://s:9"},
      {"setting ignores no_proxy",
       {{"TENLEVEL_PROXY", "http://s:9"}, {"no_proxy", "*"}},
       "http",
       "",
       "http://s:9"},
      {"setting none", {{"http_proxy", "http://p:1"}, {"TENLEVEL_PROXY", "none"}}, "http", "", ""},
      {"caller's proxy over all",
       {{"TENLEVEL_PROXY", "none"}, {"no_proxy", "*"}},
       "http",
       "c:5",
       "c:5"},
  };
  for (const auto& c : cases) {
    ProxyEnvironment environment(c.environment);
    EXPECT_EQ(ChooseProxy(c.scheme, "127.0.0.1", c.callerProxy).proxy, c.route) << c.name;
  }
}

// Both paths, the data service's POST and the quote lookup's GET, through each kind of route.
TEST(ProxyRouteTest, BothPathsTakeTheRouteAndNameItsFailures) {
  FixtureServer origin([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = "ok";
    return reply;
  });
  // The TLS server answers "ok" to any target, like the origin, so https rows check the same
  // result text as plain ones.
  TlsServer tls([](const std::string&) { return TlsReply{"ok"}; });
  ForwardingProxy open;
  ForwardingProxy guarded("user:s3cret");
  RefusingPort dead;
  ASSERT_TRUE(origin.Ok() && tls.Ok() && open.Ok() && guarded.Ok() && dead.Ok());
  const std::string openUrl = open.Url();
  const std::string guardedAddress = "127.0.0.1:" + std::to_string(guarded.Port());
  // deadUrl points at a port that refuses connections, so a row whose variable wrongly became the
  // route would end in "proxy refused" instead of "ok".
  const std::string deadUrl = "http://127.0.0.1:" + std::to_string(dead.Port());

  // Where both requests should end up: straight at the origin, through the open proxy, through the
  // proxy that wants credentials, or nowhere, with a failure phrase.
  enum Via { kDirect, kOpen, kGuarded, kNowhere };
  // Rows that set a second variable to deadUrl prove it is ignored. In "HTTPS_PROXY tunnels",
  // http_proxy points at the refusing port, and the https request must still go through the open
  // proxy.
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    bool https;
    Via via;
    const char* phrase;
  } cases[] = {
      {"http_proxy", {{"http_proxy", openUrl}}, false, kOpen, ""},
      {"HTTP_PROXY alone is not read", {{"HTTP_PROXY", deadUrl}}, false, kDirect, ""},
      {"all_proxy", {{"all_proxy", openUrl}}, false, kOpen, ""},
      {"HTTPS_PROXY tunnels", {{"HTTPS_PROXY", openUrl}, {"http_proxy", deadUrl}}, true, kOpen, ""},
      {"no_proxy 127.0.0.1",
       {{"http_proxy", deadUrl}, {"no_proxy", "127.0.0.1"}},
       false,
       kDirect,
       ""},
      {"TENLEVEL_PROXY over the variables",
       {{"http_proxy", deadUrl}, {"TENLEVEL_PROXY", openUrl}},
       false,
       kOpen,
       ""},
      {"TENLEVEL_PROXY none",
       {{"http_proxy", deadUrl}, {"TENLEVEL_PROXY", "none"}},
       false,
       kDirect,
       ""},
      {"credentials in the proxy URL",
       {{"TENLEVEL_PROXY", "http://user:s3cret@" + guardedAddress}},
       false,
       kGuarded,
       ""},
      {"credentials through a tunnel",
       {{"TENLEVEL_PROXY", "http://user:s3cret@" + guardedAddress}},
       true,
       kGuarded,
       ""},
      {"no credentials",
       {{"TENLEVEL_PROXY", "http://" + guardedAddress}},
       false,
       kNowhere,
       "proxy needs credentials"},
      {"no credentials for a tunnel",
       {{"https_proxy", "http://" + guardedAddress}},
       true,
       kNowhere,
       "proxy needs credentials"},
      {"wrong credentials",
       {{"TENLEVEL_PROXY", "http://user:wrong@" + guardedAddress}},
       false,
       kNowhere,
       "proxy needs credentials"},
      {"proxy port refuses", {{"http_proxy", deadUrl}}, false, kNowhere, "proxy refused"},
      {"socks proxy port refuses",
       {{"TENLEVEL_PROXY", "socks5h://127.0.0.1:" + std::to_string(dead.Port())}},
       false,
       kNowhere,
       "proxy refused"},
  };
  for (const auto& c : cases) {
    ProxyEnvironment environment(c.environment);
    // The CA file is set after ProxyEnvironment so https requests trust the TLS fixture's
    // certificate. It is cleared once both requests are done.
    SetWebCaFile(tls.CaFile());
    const std::string url = c.https ? tls.Url() + "p" : origin.BaseUrl() + "p";
    // The servers are shared by all rows, so each counter is read before the requests, and the
    // checks below compare only this row's increase.
    const size_t openBefore = open.Forwarded().size();
    const size_t guardedBefore = guarded.Forwarded().size();
    const size_t originBefore = origin.RequestCount() + tls.RequestCount();

    WebOutcome postOutcome, getOutcome;
    const std::string posted = WebRequest(url, 1, "&key=SECRET-KEY", nullptr, nullptr, nullptr,
                                          nullptr, false, nullptr, {}, &postOutcome);
    const std::string postPhrase = WebFailurePhrase(postOutcome);
    const std::string got =
        ComWebRequest(url, 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr, false, {}, {}, 0, {},
                      {}, 1, nullptr, nullptr, ResponseDecoding::Raw, &getOutcome);
    const std::string getPhrase = WebFailurePhrase(getOutcome);
    SetWebCaFile("");

    const bool reached = c.via != kNowhere;
    EXPECT_EQ(posted, reached ? "ok" : "") << c.name;
    EXPECT_EQ(got, reached ? "ok" : "") << c.name;
    EXPECT_EQ(postPhrase, c.phrase) << c.name;
    EXPECT_EQ(getPhrase, c.phrase) << c.name;
    // The failure phrase must never echo the password from the proxy URL.
    EXPECT_EQ(postPhrase.find("s3cret"), std::string::npos) << c.name;
    // A reached row adds exactly two origin requests, one per path, counted across the plain and
    // TLS servers together; a failed row adds none.
    EXPECT_EQ(origin.RequestCount() + tls.RequestCount() - originBefore, reached ? 2u : 0u)
        << c.name;
    EXPECT_EQ(open.Forwarded().size() - openBefore, c.via == kOpen ? 2u : 0u) << c.name;
    EXPECT_EQ(guarded.Forwarded().size() - guardedBefore, c.via == kGuarded ? 2u : 0u) << c.name;
    // For plain http the open proxy records the absolute URL it forwarded. For https it records
    // only host:port, the target of the CONNECT tunnel.
    if (c.via == kOpen) {
      const std::string expected =
          c.https ? "127.0.0.1:" + std::to_string(tls.Port()) : origin.BaseUrl() + "p";
      EXPECT_EQ(open.Forwarded().back(), expected) << c.name;
    }
  }
  // The key went only to the origin, never to a proxy as something it could read in the clear.
  for (const FixtureRequest& request : origin.Requests()) {
    // Proxy credentials belong to the hop to the proxy; an origin request carrying
    // Proxy-Authorization means they travelled past it.
    EXPECT_EQ(request.Header("Proxy-Authorization"), "") << "credentials reached the server";
  }
}

}  // namespace
}  // namespace tenlevel
