/*
 * Checks that LoadSettings reads the web section of tenlevel.conf under XDG_CONFIG_HOME, and that
 * TENLEVEL_QUOTE_URL and TENLEVEL_PROXY override it only when set and non-empty.
 */
#include "app/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tenlevel {
namespace {

TEST(SettingsTest, ConfigKeysAndTheEnvironmentAbove) {
  // The process id keeps test processes that run side by side out of each other's directory.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("tenlevel-settings-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "tenlevel");
  // The expected values require the quotes around the proxy to be stripped and the line starting
  // with ';' to be skipped, so that its value never wins.
  std::ofstream(home / "tenlevel" / "tenlevel.conf")
      << "[web]\n"
         "quote_url = https://file.example/\n"
         "proxy = \"http://user:pw@file-proxy:3128\"\n"
         "; proxy = ignored\n";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  const struct {
    const char* name;
    const char* quoteUrlVariable;  // null: unset
    const char* proxyVariable;
    const char* quoteUrl;
    const char* proxy;
  } cases[] = {
      {"file", nullptr, nullptr, "https://file.example/", "http://user:pw@file-proxy:3128"},
      {"environment", "https://env.example/", "none", "https://env.example/", "none"},
      {"empty variables count as unset", "", "", "https://file.example/",
       "http://user:pw@file-proxy:3128"},
  };
  for (const auto& c : cases) {
    // Each case sets or unsets both variables, so no value carries over from the previous case.
    for (auto [name, value] : {std::pair{"TENLEVEL_QUOTE_URL", c.quoteUrlVariable},
                               std::pair{"TENLEVEL_PROXY", c.proxyVariable}}) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
    const Settings settings = LoadSettings();
    EXPECT_EQ(settings.quoteUrl, c.quoteUrl) << c.name;
    EXPECT_EQ(settings.proxy, c.proxy) << c.name;
  }
  // Later tests in the same process then load settings without these overrides.
  unsetenv("TENLEVEL_QUOTE_URL");
  unsetenv("TENLEVEL_PROXY");
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace tenlevel
