#include "support/fixture_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tenlevel {
namespace {

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Other tests rely on the server's connection bookkeeping to prove connection reuse.
TEST(FixtureServerTest, KeepsConnectionsAliveUntilAskedToClose) {
  FixtureServer server([](const FixtureRequest& request) {
    FixtureReply reply;
    reply.body = "body";
    reply.close = request.target == "/close";
    return reply;
  });
  ASSERT_TRUE(server.Ok());
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  ASSERT_TRUE(curl);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  for (const char* path : {"a", "close", "b", "c"}) {
    curl_easy_setopt(curl.get(), CURLOPT_URL, (server.BaseUrl() + path).c_str());
    ASSERT_EQ(curl_easy_perform(curl.get()), CURLE_OK) << path;
  }
  std::vector<FixtureRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].connection, 1);
  EXPECT_EQ(requests[1].connection, 1);
  EXPECT_EQ(requests[2].connection, 2);
  EXPECT_EQ(requests[3].connection, 2);
  EXPECT_EQ(server.ConnectionCount(), 2);
  // The client still holds connection 2 open: the destructor must not wait for it.
}

}  // namespace
}  // namespace tenlevel
