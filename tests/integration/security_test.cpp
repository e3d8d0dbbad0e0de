// The access key stays private end to end, and typed text cannot change a request's form fields.

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "window/memory_window.h"
#include "text/text.h"
#include "cli/cli.h"
#include "queries/big_orders.h"
#include "queries/order_queue.h"
#include "queries/ten_levels.h"
#include "queries/tick_page.h"
#include "queries/ticks.h"
#include "sim/form.h"
#include "sim/sim_server.h"
#include "support/fixture_server.h"

namespace tenlevel {
namespace {

// A distinctive key value, so a plain substring search over terminal output, window text and the
// service log finds any place it leaks.
constexpr const char* kKey = "SecurityKey4471";

using Query = QueryReport (*)(WindowOps&, const Settings&);

// Pairs a query entry point with the exact field names its request body must carry; FormFields
// compares the parsed names to `fields` whole, so an extra or reordered field fails.
struct QueryCase {
  const char* name;
  Query query;
  std::vector<std::string> fields;  // the body's field names, in order
};

// Only the tick page sends a page field, filled from the 页码 control; every non-key field is
// expected to carry the typed text unchanged.
const QueryCase kQueries[] = {
    {"ten levels", QueryTenLevels, {"two", "key"}},
    {"order queue", QueryOrderQueue, {"wt", "key"}},
    {"big orders", QueryBigOrders, {"da", "key"}},
    {"ticks", QueryTicks, {"zb", "key"}},
    {"tick page", QueryTickPage, {"zb", "page", "key"}},
};

// Every text a window holds in the controls written to: texts, rich-text runs and list cells.
std::string EverythingShown(const MemoryWindow& window) {
  // Only controls the window reports as touched are read; their texts, rich runs and cells are
  // joined into one string so a single find covers all of them.
  std::string shown;
  for (Control control : window.Touched()) {
    shown += window.Text(control) + "\n";
    for (const RichRun& run : window.Runs(control)) shown += run.text;
    for (const auto& row : window.Rows(control)) {
      for (const std::string& cell : row) shown += cell + "\t";
    }
  }
  return shown;
}

// Runs a frozen simulated service on a free loopback port that requires kKey, and gathers every
// line it logs.
class KeyPrivacy : public ::testing::Test {
 protected:
  void SetUp() override {
    SimServerOptions options;
    options.accessKey = kKey;
    options.frozen = true;
    // The server may call this from its own threads while the test reads the log, so logMutex_
    // guards log_ here and in Log().
    options.log = [this](std::string_view line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_ += std::string(line) + "\n";
    };
    server_ = std::make_unique<SimServer>(options);
    int port = server_->Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    settings_.serviceUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
    settings_.accessKey = kKey;
    settings_.quoteHost = "127.0.0.1:" + std::to_string(port);
  }
  void TearDown() override { server_->Stop(); }

  std::string Log() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }

  std::unique_ptr<SimServer> server_;
  Settings settings_;
  std::mutex logMutex_;
  std::string log_;
};

TEST_F(KeyPrivacy, NeverInTheTerminalOutputTheWindowOrTheServiceLog) {
  RefusingPort refusing;
  Settings unreachable = settings_;
  unreachable.serviceUrl = refusing.BaseUrl();
  unreachable.quoteHost = "127.0.0.1:" + std::to_string(refusing.Port());
  // Each command and query runs once against the reachable service and once against a refusing
  // port, so both normal output and error texts are searched for the key.
  for (const Settings* settings : {&settings_, &unreachable}) {
    for (const char* command : {"ten", "queue", "big", "ticks", "page", "quote"}) {
      for (bool json : {false, true}) {
        std::vector<std::string> args = {command, "000001"};
        if (json) args.insert(args.begin(), "--json");
        std::ostringstream out, err;
        // The exit code is ignored: against the refusing port every command fails, and only where
        // the key might appear is checked.
        RunCli(args, *settings, CliOptions{}, out, err);
        EXPECT_EQ(out.str().find(kKey), std::string::npos) << command << " " << out.str();
        EXPECT_EQ(err.str().find(kKey), std::string::npos) << command << " " << err.str();
      }
    }
    for (const QueryCase& query : kQueries) {
      MemoryWindow window;
      window.SetControlText(Control::编辑框2, "000001");
      query.query(window, *settings);
      EXPECT_EQ(EverythingShown(window).find(kKey), std::string::npos) << query.name;
    }
  }
  // A wrong key is refused, and the key it tried shows nowhere either.
  Settings wrongKey = settings_;
  wrongKey.accessKey = "WrongKey5562";
  MemoryWindow window;
  QueryTenLevels(window, wrongKey);
  EXPECT_EQ(EverythingShown(window).find("WrongKey5562"), std::string::npos);

  // The log must contain the code: an empty log would pass the absence checks below without
  // proving anything.
  std::string log = Log();
  EXPECT_NE(log.find("000001"), std::string::npos) << "the log saw the requests";
  EXPECT_EQ(log.find(kKey), std::string::npos) << log;
  EXPECT_EQ(log.find("WrongKey5562"), std::string::npos) << log;
}

TEST(FormFields, TypedCodeOrPageCannotAddAField) {
  FixtureServer server;
  ASSERT_TRUE(server.Ok());
  RefusingPort quotes;
  Settings settings;
  settings.serviceUrl = server.BaseUrl();
  settings.accessKey = kKey;
  settings.quoteHost = "127.0.0.1:" + std::to_string(quotes.Port());
  // Sent unencoded, the ten-level body would read two=600123&key=x&two=1&key=SecurityKey4471,
  // giving names two, key, two, key instead of two, key.
  const std::string typed = "600123&key=x&two=1";
  for (const QueryCase& query : kQueries) {
    MemoryWindow window;
    window.SetControlText(Control::编辑框2, typed);
    window.SetControlText(Control::页码, typed);
    size_t before = server.RequestCount();
    query.query(window, settings);
    // The quote lookups go to the refusing port, so each query must add exactly one request to
    // this server.
    ASSERT_EQ(server.RequestCount(), before + 1) << query.name;
    const std::string body = server.Requests().back().body;
    std::vector<std::string> names;
    for (const std::string& field : Split(body, "&")) {
      // Appending "=" gives every field a separator to cut at, even one that arrived without a
      // value.
      if (!field.empty()) names.push_back(TextBefore(field + "=", "="));
    }
    EXPECT_EQ(names, query.fields) << query.name << ": " << body;
    for (const std::string& name : query.fields) {
      EXPECT_EQ(FormValue(body, name), name == "key" ? kKey : typed) << query.name << ": " << body;
    }
  }
}

}  // namespace
}  // namespace tenlevel
