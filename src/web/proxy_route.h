#pragma once
// The one proxy rule of both request paths (WebRequest and ComWebRequest, and so the data service
// and the quote lookup alike).

#include <string>
#include <string_view>

namespace tenlevel {

// How a request reaches its host.
struct ProxyRoute {
  // The proxy as libcurl reads it ("http://[user:password@]host:port", "socks5h://host:port",
  // "host:port", ...); empty for a direct connection. May hold credentials: never print or log it.
  std::string proxy;
  bool viaProxy() const { return !proxy.empty(); }
};

// The route of a request for `scheme` ("http" or "https") to `host` (an IPv6 literal may keep its
// brackets). The first rule that applies decides:
// 1. `callerProxy`, when not empty (the request's own proxy parameter);
// 2. the proxy setting (SetWebProxy): "none" is direct, anything else is the proxy;
// 3. the environment, as curl reads it: `http_proxy` for http (never the upper-case form, which a
//    web server's CGI environment can set), `https_proxy` or `HTTPS_PROXY` for https, else
//    `all_proxy` or `ALL_PROXY`; the first variable that is set wins, an empty one is direct; and
//    a host that `no_proxy` (or `NO_PROXY`) names is reached directly.
// Only the environment's proxies are subject to `no_proxy`: a proxy set on purpose takes every
// request. A redirect keeps the route of the first request. Thread-safe.
ProxyRoute ChooseProxy(std::string_view scheme, std::string_view host,
                       std::string_view callerProxy);

// True when the `no_proxy` list names `host`: "*" names every host; otherwise the list is split
// at commas and blanks, and an entry names a host name when it equals it or is one of its domains
// (a leading dot is optional; letter case ignored), and names an IP address when it equals it or
// is a network holding it ("10.0.0.0/8", "fd00::/8"). Pure.
bool NoProxyNames(std::string_view noProxy, std::string_view host);

}  // namespace tenlevel
