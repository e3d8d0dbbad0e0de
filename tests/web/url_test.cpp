#include <gtest/gtest.h>

#include <string>

#include "web/web_request.h"

namespace tenlevel {
namespace {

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

}  // namespace
}  // namespace tenlevel
