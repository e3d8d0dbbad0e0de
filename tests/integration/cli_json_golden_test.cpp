// The terminal client's --json output against the frozen simulated service, compared with the
// output captured before the JSON was built with a library: the same members in the same order,
// with the same values.

#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "cli/json_text.h"
#include "sim_fixture.h"

namespace tenlevel {
namespace {

using CliJsonGolden = SimFixture;

Json Golden(const std::string& name) {
  std::ifstream file(std::string(TENLEVEL_GOLDEN_DIR) + "/cli_" + name + ".json");
  std::stringstream text;
  text << file.rdbuf();
  return Json::parse(text.str(), nullptr, false);
}

// The batch summary's counts and times differ from run to run: its members are compared by name.
void BlankTimes(Json& json) {
  for (auto& [key, value] : json.items()) {
    if (value.is_object()) {
      BlankTimes(value);
    } else {
      value = nullptr;
    }
  }
}

TEST_F(CliJsonGolden, EveryCommandKeepsItsMembersAndValues) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {"ten", {"ten", "600123"}, 0},
      {"ten_unknown", {"ten", "999999"}, 1},
      {"big", {"big", "600123"}, 0},
      {"queue", {"queue", "600123"}, 0},
      {"ticks", {"ticks", "600123"}, 0},
      {"page", {"page", "600123", "2"}, 0},
      {"day", {"day", "600123"}, 0},
      {"quote", {"quote", "600123"}, 0},
      {"quotes", {"quotes", "600123", "000001", "999999"}, 0},
      {"batch", {"batch", "--seconds", "1"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--json");
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(args, settings_, CliOptions{}, out, err), c.exit) << err.str();
    std::string text = out.str();
    ASSERT_TRUE(text.ends_with("}\n"));
    ASSERT_EQ(text.find('\n'), text.size() - 1);  // one line
    const std::string port = std::to_string(port_);
    for (size_t at; (at = text.find(port)) != std::string::npos;) {
      text.replace(at, port.size(), "PORT");
    }
    Json actual = Json::parse(text, nullptr, false);
    Json expected = Golden(c.name);
    ASSERT_FALSE(expected.is_discarded());
    ASSERT_FALSE(actual.is_discarded()) << text;
    if (actual.contains("batch")) {
      BlankTimes(actual["batch"]);
      BlankTimes(expected["batch"]);
    }
    EXPECT_EQ(actual, expected) << text;
  }
}

}  // namespace
}  // namespace tenlevel
