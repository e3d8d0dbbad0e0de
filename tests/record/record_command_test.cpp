// tenlevel-cli record: a database that cannot be written stops it with the file named and exit 1;
// unusable arguments exit 2. No request is sent in either case.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"

namespace tenlevel {
namespace {

class RecordCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("record_command_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    codes_ = (dir_ / "codes.txt").string();
    std::ofstream(codes_) << "600123\n";
    // A service that refuses every connection: the database fails before any request.
    settings_.serviceUrl = "http://127.0.0.1:9/";
  }
  void TearDown() override {
    std::filesystem::permissions(dir_ / "readonly.sqlite", std::filesystem::perms::owner_all,
                                 ignored_);
    std::filesystem::remove_all(dir_);
  }

  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    args.insert(args.begin(), "record");
    return RunCli(args, settings_, {}, out_, err_);
  }

  std::filesystem::path dir_;
  std::string codes_;
  Settings settings_;
  std::ostringstream out_;
  std::ostringstream err_;
  std::error_code ignored_;
};

TEST_F(RecordCommand, ADatabaseThatCannotBeWrittenIsNamedAndExitsOne) {
  const std::string readonly = (dir_ / "readonly.sqlite").string();
  std::ofstream(readonly).close();
  chmod(readonly.c_str(), 0444);
  struct Case {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {dir_.string(), "is a directory"},
      {(dir_ / "missing" / "day.sqlite").string(), "unable to open database file"},
  };
  if (geteuid() != 0) cases.push_back({readonly, "readonly database"});  // root writes anyway
  if (std::filesystem::exists("/dev/full")) cases.push_back({"/dev/full", "disk is full"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Run({"--codes", codes_, "--db", c.path, "--seconds", "5"}), 1);
    const std::string err = err_.str();
    EXPECT_EQ(err.rfind("tenlevel-cli: record: " + c.path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_NE(out_.str().find("0 trades stored"), std::string::npos) << out_.str();
  }
}

TEST_F(RecordCommand, UnusableArgumentsExitTwo) {
  const std::string db = (dir_ / "day.sqlite").string();
  std::ofstream(dir_ / "bad.txt") << "600123\n60012x\n";
  const std::vector<std::vector<std::string>> cases = {
      {"--codes", codes_},
      {"--db", db},
      {"--codes", codes_, "--db", db, "--interval", "0.5"},
      {"--codes", codes_, "--db", db, "--seconds", "0"},
      {"--codes", codes_, "--db", db, "--round-budget", "0.05"},
      {"--codes", codes_, "--db", db, "--round-budget", "x"},
      {"--codes", codes_, "--db", db, "--workers", "0"},
      {"--codes", codes_, "--db", db, "--workers", "65"},
      {"--codes", (dir_ / "none.txt").string(), "--db", db},
      {"--codes", (dir_ / "bad.txt").string(), "--db", db},
      {"--codes", codes_, "--db", db, "--what", "1"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 2) << args.back();
    EXPECT_EQ(err_.str().rfind("tenlevel-cli: record: ", 0), 0u) << err_.str();
  }
  EXPECT_FALSE(std::filesystem::exists(db));
}

}  // namespace
}  // namespace tenlevel
