#include "batch/batch_test.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "window/memory_window.h"
#include "text/text.h"
#include "batch/thread_pool.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

using namespace std::chrono_literals;

const std::string kKey = "K3y-0000";

TEST(BatchCodes, SplitsAtLineBreaks) {
  struct Case {
    const char* text;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"", {}},
      {"600001", {"600001"}},
      {"600001\r\n600002\r\n", {"600001", "600002"}},  // a final break adds no empty code
      {"600001\r\n\r\n600003", {"600001", "", "600003"}},
      {"600001\n600002", {"600001\n600002"}},  // only CR LF separates
  };
  for (const Case& c : cases) EXPECT_EQ(BatchCodes(c.text), c.codes) << c.text;
}

// Replies in order, fed to one task's bid fields as BatchTask does.
TEST(BatchLine, ReportsNameAndNinthBidKeptFromTheLastBidPart) {
  struct Step {
    const char* reply;
    const char* line;
  };
  const Step steps[] = {
      {"600123,名称,10.00|b1,b2,b3,b4,b5,b6,b7,b8,b9,b10[10.49/100]a1", "7获取成功  名称  b9\r\n"},
      {"", ""},
      {"abc", ""},                                         // no "|"
      {"|c1,c2,c3,c4,c5,c6,c7,c8,c9[", ""},                // no head, yet the bids are taken
      {"x|d1,d2,d3,d4,d5,d6,d7,d8,d9[", ""},               // one head field: no line, bids taken
      {"600123,另一个|[x]", "7获取成功  另一个  d9\r\n"},  // no bid part: the last one stays
      {"600123,名称|b1,b2[", "7获取成功  名称  \r\n"},     // no ninth bid: an empty piece
      {"600123,名称", ""},                                 // without "|" there is no head
  };
  std::vector<std::string> bids;
  for (const Step& step : steps) EXPECT_EQ(BatchLine(7, step.reply, bids), step.line) << step.reply;
}

// A port on which nothing listens.
int RefusedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// The code of a request body "&two=CODE&key=KEY".
std::string CodeOf(const FixtureRequest& request) {
  return TextBetween(request.body, "&two=", "&key=");
}

// A ten-level reply naming the code: head field 2 "N<code>", bid field 9 "b9-<code>".
FixtureReply TenLevelReply(const FixtureRequest& request) {
  std::string code = CodeOf(request);
  FixtureReply reply;
  reply.body = code + ",N" + code + ",10.00|b1,b2,b3,b4,b5,b6,b7,b8,b9-" + code + ",b10[1/1]a1";
  return reply;
}

class BatchFixture : public ::testing::Test {
 protected:
  BatchFixture() { window.SetLabelFeedbackHandler(Control::标签4, BatchPoolFeedback); }
  ~BatchFixture() override {
    StopBatch();
    SetBatchObserver({});
  }

  void Press(const std::string& codes) {
    window.SetControlText(Control::编辑框3, codes);
    BatchTestClicked(window, settings);
  }

  // Report lines appended so far.
  std::vector<std::string> Lines() const { return BatchCodes(window.Text(Control::编辑框1)); }

  bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  FixtureServer server{TenLevelReply};
  MemoryWindow window;
  Settings settings{server.BaseUrl(), kKey, "", ""};
};

// Three codes: three workers report with their task numbers, each line whole, each task at most
// once per 1000 ms.
TEST_F(BatchFixture, ReportsEachTaskByItsNumber) {
  window.SetControlText(Control::编辑框1, "");
  auto started = std::chrono::steady_clock::now();
  Press("600001\r\n600002\r\n600003\r\n");
  EXPECT_EQ(BatchState(), kPoolRunning);
  ASSERT_TRUE(WaitUntil([this] { return Lines().size() >= 3; }));
  EXPECT_TRUE(StopBatch());
  auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(BatchState(), kPoolIdle);

  std::map<std::string, int> perLine;
  for (const auto& line : Lines()) ++perLine[line];
  size_t allowed = 1 + static_cast<size_t>(elapsed / 1000ms);
  for (int task = 1; task <= 3; ++task) {
    std::string code = "60000" + std::to_string(task);
    std::string line = std::to_string(task) + "获取成功  N" + code + "  b9-" + code;
    EXPECT_GE(perLine[line], 1) << line;
    EXPECT_LE(static_cast<size_t>(perLine[line]), allowed) << line;
  }
  EXPECT_EQ(perLine.size(), 3u);  // nothing else, no torn lines
  for (const auto& request : server.Requests()) {
    EXPECT_EQ(request.body, "&two=" + CodeOf(request) + "&key=" + kKey);
  }
}

// An empty line is a code of its own; the next press switches the running workers to the codes at
// their positions (no new workers), a shorter list ends the tasks beyond it, and an empty list ends
// them all: the pool finishes and is idle.
TEST_F(BatchFixture, PressesReplaceTheCodesOfRunningWorkers) {
  auto sawCode = [this](const std::string& code) {
    for (const auto& request : server.Requests()) {
      if (CodeOf(request) == code) return true;
    }
    return false;
  };
  Press("600001\r\n\r\n600003");
  ASSERT_TRUE(WaitUntil([&] { return sawCode("") && sawCode("600001") && sawCode("600003"); }));
  Press("600011\r\n600012\r\n600013");
  ASSERT_TRUE(
      WaitUntil([&] { return sawCode("600011") && sawCode("600012") && sawCode("600013"); }));
  EXPECT_EQ(BatchState(), kPoolRunning);
  Press("600021");
  ASSERT_TRUE(WaitUntil([&] { return sawCode("600021"); }));
  EXPECT_EQ(BatchState(), kPoolRunning);
  Press("");
  ASSERT_TRUE(WaitUntil([] { return BatchState() == kPoolIdle; }));
  ASSERT_TRUE(WaitUntil([this] { return !window.Feedbacks().empty(); }));
  EXPECT_EQ(window.Feedbacks()[0].code, kPoolFinished);
  EXPECT_FALSE(StopBatch());
}

// A dead or confused service is retried after a growing back-off, not at full speed; nothing is
// reported.
TEST_F(BatchFixture, FailuresBackOff) {
  FixtureServer confused([](const FixtureRequest&) {
    FixtureReply reply;
    reply.body = "x|b1";
    return reply;
  });
  const std::string urls[] = {"http://127.0.0.1:" + std::to_string(RefusedPort()) + "/",
                              confused.BaseUrl()};
  for (const auto& url : urls) {
    std::atomic<int> failures = 0, usable = 0;
    SetBatchObserver([&](const BatchReply& reply) { ++(reply.usable ? usable : failures); });
    settings.serviceUrl = url;
    window.SetControlText(Control::编辑框1, "");
    Press("600001");
    std::this_thread::sleep_for(1200ms);  // back-offs 50, 100, 200, 400, 800 ms: about 5 tries
    StopBatch();
    SetBatchObserver({});
    EXPECT_GE(failures, 3) << url;
    EXPECT_LE(failures, 12) << url;
    EXPECT_EQ(usable, 0);
    EXPECT_EQ(window.Text(Control::编辑框1), "");
  }
  EXPECT_EQ(static_cast<int>(server.RequestCount()), 0);
}

// A request that never ends is aborted by the stop.
TEST_F(BatchFixture, StopAbortsARequestInFlight) {
  FixtureServer dripping([](const FixtureRequest&) {
    FixtureReply reply;
    reply.fault = FixtureFault::kDrip;
    return reply;
  });
  settings.serviceUrl = dripping.BaseUrl();
  Press("600001\r\n600002");
  ASSERT_TRUE(dripping.WaitForRequests(2));
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(StopBatch());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s) << "the stop waited for its limit";
  EXPECT_EQ(BatchState(), kPoolIdle);
}

}  // namespace
}  // namespace tenlevel
