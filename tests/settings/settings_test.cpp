/*
 * Tests settings loading in two ways: LoadSettings, which reads tenlevel/tenlevel.conf under
 * XDG_CONFIG_HOME and lets TENLEVEL_* variables override it, and ReadSettings, which returns the
 * settings of a given file together with ordered diagnostics. The SettingsFile fixture gives each
 * test a folder named by process id and clears every TENLEVEL_ variable first, so the ambient
 * environment cannot change the outcome. Each case rewrites the same file with chosen permissions
 * and compares every diagnostic's error flag and text in order. Diagnostics with a false flag are
 * warnings, and HasErrors must be true exactly when some diagnostic is an error.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace tenlevel {
namespace {

TEST(SettingsTest, ConfigKeysAndTheEnvironmentAbove) {
  // The process id in the folder name keeps test processes that run in parallel from sharing
  // files.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("tenlevel-settings-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "tenlevel");
  // The proxy value is quoted and must come back without its quotes, and the line starting with
  // ';' is a comment whose value must not win.
  std::ofstream(home / "tenlevel" / "tenlevel.conf")
      << "[web]\n"
         "quote_url = https://file.example/\n"
         "proxy = \"http://user:pw@file-proxy:3128\"\n"
         "; proxy = ignored\n";
  // LoadSettings looks under this folder, so it reads the tenlevel/tenlevel.conf just written.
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
    // Both variables are set or unset on every case, so one case's values never carry into the
    // next; the third case shows that an empty variable falls back to the file.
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
  // The variables are removed so later tests in the same process start without them.
  unsetenv("TENLEVEL_QUOTE_URL");
  unsetenv("TENLEVEL_PROXY");
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(home);
}

// A throwaway self-signed CA certificate: a CA bundle of one.
constexpr const char* kCaCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBjjCCATOgAwIBAgIUESV6GtjBy6O0MSsXFNnE3QsKd9swCgYIKoZIzj0EAwIw\n"
    "GzEZMBcGA1UEAwwQdGVubGV2ZWwgdGVzdCBDQTAgFw0yNjEyMTMxNjEwMzNaGA8y\n"
    "MTI2MTExOTE2MTAzM1owGzEZMBcGA1UEAwwQdGVubGV2ZWwgdGVzdCBDQTBZMBMG\n"
    "ByqGSM49AgEGCCqGSM49AwEHA0IABJOkhb0bCyZlf/8f8Ou/jXCGU5u9EVLzmNtL\n"
    "ThE0H6Yd8YqL/cVNUJpqQFHzyjm3vkI5eC6HdynjTg45A5LUBl+jUzBRMB0GA1Ud\n"
    "DgQWBBTiHq6FfcRqObR2RTzCXrWCTnruNjAfBgNVHSMEGDAWgBTiHq6FfcRqObR2\n"
    "RTzCXrWCTnruNjAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0kAMEYCIQD3\n"
    "zM/baHkrGlkzQfGVZld3z1rZ5enbgLV4MeZnyKrgugIhAJtZ0LDykMkCwEP6oE/D\n"
    "1Vg0lPFmS3EahULARfhI7YJ9\n"
    "-----END CERTIFICATE-----\n";

// A settings file in a folder of its own, and the environment cleared of every setting.
struct SettingsFile : ::testing::Test {
  // Each test gets its own folder, removed in TearDown, and path names the single file that every
  // case overwrites.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tenlevel-settings-file-" + std::to_string(getpid()));
  const std::string path = (dir / "tenlevel.conf").string();

  void SetUp() override {
    std::filesystem::create_directories(dir);
    // Any of these left set in the shell would override the file and change the expected
    // diagnostics.
    for (const char* name : {"TENLEVEL_SERVICE_URL", "TENLEVEL_ACCESS_KEY", "TENLEVEL_QUOTE_HOST",
                             "TENLEVEL_CA_FILE", "TENLEVEL_QUOTE_URL", "TENLEVEL_PROXY"}) {
      unsetenv(name);
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Write(const std::string& text, std::filesystem::perms perms) {
    std::ofstream(path) << text;
    // The permissions are set after writing so each case controls the exact mode that the
    // key-exposure check sees.
    std::filesystem::permissions(path, perms);
  }
};

TEST_F(SettingsFile, DiagnosticsNameTheLineAndTheSetting) {
  using std::filesystem::perms;
  const std::string ca = (dir / "ca.pem").string();
  // A text line before the certificate is accepted, as the clean case below expects no diagnostics
  // for this file.
  std::ofstream(ca) << "A comment before the certificate\n" << kCaCertificate;
  // Files a TLS library can't load as CA bundles: text, a BEGIN line alone, a certificate with a
  // line of it missing.
  const std::string text = (dir / "text.pem").string();
  std::ofstream(text) << "not a certificate\n";
  const std::string begun = (dir / "begun.pem").string();
  std::ofstream(begun) << "-----BEGIN CERTIFICATE-----\n";
  const std::string cut = (dir / "cut.pem").string();
  std::string lineMissing = kCaCertificate;
  // Removes the first line after BEGIN, 64 characters plus its newline, so the BEGIN and END lines
  // stay but the body is broken.
  lineMissing.erase(lineMissing.find('\n') + 1, 65);
  std::ofstream(cut) << lineMissing;
  const perms ownerOnly = perms::owner_read | perms::owner_write;
  const perms everyone = ownerOnly | perms::group_read | perms::others_read;
  // The separator that the loader puts before a suggested key name.
  const std::string dash = " \xE2\x80\x94 did you mean ";
  const struct {
    const char* name;
    std::string text;
    perms mode;
    const char* variable;  // TENLEVEL_CA_FILE, or null
    std::vector<SettingsDiagnostic> expected;
  } cases[] = {
      {"clean",
       "service_url = https://svc.example/\naccess_key = k\nca_file = " + ca + "\n",
       ownerOnly,
       nullptr,
       {}},
      {"typos",
       "# comment\nservce_url = http://x/\n[web]\nPROXY = none\nfrobnicate = 1\nno equals sign\n",
       everyone,
       nullptr,
       {{false, path + ":2: servce_url: unknown key" + dash + "service_url?"},
        {false, path + ":4: PROXY: unknown key" + dash + "proxy?"},
        {false, path + ":5: frobnicate: unknown key"},
        {false, path + ":6: not a key = value line"}}},
      {"unusable values",
       "service_url = svc.example:8080/\nquote_url = ftp://q/\nquote_host = http://q:80\n"
       "ca_file = /nonexistent/ca.pem\n",
       ownerOnly,
       nullptr,
       {{true, path + ":1: service_url: not an http:// or https:// URL with a host"},
        {true, path + ":3: quote_host: wants host[:port], without a scheme or a path"},
        {true, path + ":4: ca_file: /nonexistent/ca.pem does not exist"},
        {true, path + ":2: quote_url: not an http:// or https:// URL with a host"}}},
      {"the environment's value is the one checked",
       "ca_file = /nonexistent/ca.pem\n",
       ownerOnly,
       "/nonexistent/env.pem",
       {{true, "TENLEVEL_CA_FILE: /nonexistent/env.pem does not exist"}}},
      {"a directory is no CA file",
       "ca_file = " + dir.string() + "\n",
       ownerOnly,
       nullptr,
       {{true, path + ":1: ca_file: " + dir.string() + " is not a readable file"}}},
      {"a CA file that is no PEM bundle",
       "ca_file = " + text + "\n",
       ownerOnly,
       nullptr,
       {{true, path + ":1: ca_file: " + text + " is not a PEM bundle of certificates"}}},
      {"a BEGIN line alone",
       "ca_file = " + begun + "\n",
       ownerOnly,
       begun.c_str(),
       {{true, "TENLEVEL_CA_FILE: " + begun + " is not a PEM bundle of certificates"}}},
      {"a certificate with a line missing",
       "ca_file = " + cut + "\n",
       ownerOnly,
       nullptr,
       {{true, path + ":1: ca_file: " + cut + " is not a PEM bundle of certificates"}}},
      {"a key others can read",
       "access_key = s3cretKey\n",
       everyone,
       nullptr,
       {{false, path + ": permissions 0644 let others read the access_key it holds (chmod 600 " +
                    path + ")"}}},
      {"group only",
       "access_key = s3cretKey\n",
       ownerOnly | perms::group_read,
       nullptr,
       {{false, path + ": permissions 0640 let others read the access_key it holds (chmod 600 " +
                    path + ")"}}},
      {"a password others can read",
       "record_password = s3cretKey\n",
       everyone,
       nullptr,
       {{false, path +
                    ": permissions 0644 let others read the record_password it holds "
                    "(chmod 600 " +
                    path + ")"}}},
      {"a key and a password others can read",
       "record_password = s3cretKey\naccess_key = s3cretKey\n",
       everyone,
       nullptr,
       {{false, path +
                    ": permissions 0644 let others read the access_key and record_password "
                    "it holds (chmod 600 " +
                    path + ")"}}},
      {"no key, no warning", "service_url = http://x/\n", everyone, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.text, c.mode);
    // The variable is set only for cases that name one and removed straight after the read, so it
    // never leaks into the next case.
    if (c.variable != nullptr) setenv("TENLEVEL_CA_FILE", c.variable, 1);
    const SettingsLoad load = ReadSettings(path);
    unsetenv("TENLEVEL_CA_FILE");
    // The counts must match before indexing, or a short result would read past the end of the
    // diagnostics.
    ASSERT_EQ(load.diagnostics.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(load.diagnostics[i].error, c.expected[i].error) << i;
      EXPECT_EQ(load.diagnostics[i].text, c.expected[i].text) << i;
      // No diagnostic may echo a secret value, even the ones that are about the file holding it.
      EXPECT_EQ(load.diagnostics[i].text.find("s3cretKey"), std::string::npos);
    }
    // HasErrors must agree with the expected list: true exactly when some expected entry has its
    // error flag set.
    EXPECT_EQ(load.HasErrors(), std::any_of(c.expected.begin(), c.expected.end(),
                                            [](const auto& d) { return d.error; }));
  }
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsAnError) {
  const struct {
    const char* name;
    std::string file;
    bool error;
    std::string text;
  } cases[] = {
      {"a named file that is missing", path + ".missing", true,
       path + ".missing: cannot read: No such file or directory"},
      {"a directory", dir.string(), true, dir.string() + ": cannot read: Is a directory"},
      {"too large", path, true, path + ": larger than 64 KiB"},
  };
  // One byte over kMaxSettingsFileBytes, written once and shared by all three cases; the first two
  // cases read other paths.
  Write(std::string(kMaxSettingsFileBytes + 1, '#'), std::filesystem::perms::owner_read);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsLoad load = ReadSettings(c.file);
    // Each unreadable file gives exactly one error, and the settings keep their defaults.
    ASSERT_EQ(load.diagnostics.size(), 1u);
    EXPECT_EQ(load.diagnostics[0].error, c.error);
    EXPECT_EQ(load.diagnostics[0].text, c.text);
    EXPECT_EQ(load.settings.serviceUrl, "http://127.0.0.1:8080/");  // the defaults stand
  }
  // The default file may be missing.
  setenv("XDG_CONFIG_HOME", (dir / "none").c_str(), 1);
  // Unlike a named file, a missing default file is no error and gives no diagnostics at all.
  EXPECT_TRUE(ReadSettings().diagnostics.empty());
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace tenlevel
