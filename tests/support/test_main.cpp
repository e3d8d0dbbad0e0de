// The main of every test program.
//
// Both request paths honour the standard proxy variables and the proxy setting. The tests talk to
// servers on loopback directly, whatever proxy the machine names, so those variables are removed
// before any test runs; the tests that try proxies set the ones they need themselves.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                           "no_proxy", "NO_PROXY", "TENLEVEL_PROXY"}) {
    unsetenv(name);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
