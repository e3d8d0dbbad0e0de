// How tenlevel-cli record ends when its database goes away under it or stops taking writes, and
// when a signal meets a service that never answers. It runs in a child process, as a user runs it:
// the exit code, the one error line and the summary are what the user sees. A database deleted or
// replaced mid-recording ends it with exit 1, and the summary never counts the lost trades as
// stored; a write error mid-recording does the same, and the summary counts what the file holds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_server.h"
#include "support/fixture_server.h"

extern char** environ;

namespace tenlevel::record {
namespace {

constexpr const char* kEndKey = "EndTestKey000042";
// The market stands at 11:00 of a simulated day: every poll has trades to store.
constexpr int64_t kEndMarketMs = 60 * 60 * 1000;
constexpr auto kEndBound = std::chrono::seconds(10);

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first integer of `sql` on the database at `path`, opened read-only; nullopt when it cannot
// be read (not there yet, or without its tables).
std::optional<long long> FirstCount(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::optional<long long> value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
      value = sqlite3_column_int64(query, 0);
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return value;
}

// A finished child: how it ended and what it wrote.
struct Ended {
  bool exited = false;  // within the bound, on its own
  int code = -1;
  std::string out;
  std::string err;
};

class RecordEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("record_end_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "codes.txt") << "600123\n000001\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Db() const { return (dir_ / "day.sqlite").string(); }

  // Starts a live simulated market on a loopback port; returns its URL.
  std::string StartMarket() {
    SimServerOptions options;
    options.accessKey = kEndKey;
    options.seed = 11;
    options.clock = [] { return kEndMarketMs; };
    sim_ = std::make_unique<SimServer>(options);
    const int port = sim_->Start("127.0.0.1", 0);
    EXPECT_GT(port, 0);
    return "http://127.0.0.1:" + std::to_string(port) + "/";
  }

  // Starts tenlevel-cli record against `url` with `args` after the codes and the database, stdout
  // and stderr into files; `fileLimit` > 0 caps the size of any file it writes (a full disk).
  // Returns its pid.
  pid_t Spawn(const std::string& url, std::vector<std::string> args, rlim_t fileLimit = 0) {
    std::vector<std::string> env = {"TENLEVEL_SERVICE_URL=" + url,
                                    std::string("TENLEVEL_ACCESS_KEY=") + kEndKey};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!std::string_view(*entry).starts_with("TENLEVEL_")) env.emplace_back(*entry);
    }
    args.insert(args.begin(), {TENLEVEL_CLI_PATH, "record", "--codes",
                               (dir_ / "codes.txt").string(), "--db", Db()});
    std::vector<char*> argv, envp;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string out = (dir_ / "out.txt").string();
    const std::string err = (dir_ / "err.txt").string();
    // Only async-signal-safe calls between fork and exec: this process has threads.
    const pid_t child = fork();
    if (child == 0) {
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(outFd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      if (fileLimit > 0) {
        // A write beyond the limit fails with EFBIG instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileLimit, fileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execve(TENLEVEL_CLI_PATH, argv.data(), envp.data());
      _exit(127);
    }
    EXPECT_GT(child, 0);
    return child;
  }

  // Waits up to kEndBound for `child` to end; kills it when it does not.
  Ended WaitEnd(pid_t child) {
    Ended ended;
    const auto limit = std::chrono::steady_clock::now() + kEndBound;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > limit) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return ended;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ended.exited = WIFEXITED(status);
    ended.code = ended.exited ? WEXITSTATUS(status) : -1;
    ended.out = FileText(dir_ / "out.txt");
    ended.err = FileText(dir_ / "err.txt");
    return ended;
  }

  // Waits (20 s at most) until the database holds a committed round with trades.
  bool WaitForStoredTrades() const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
      if (FirstCount(Db(), "SELECT coalesce(sum(trades), 0) FROM rounds").value_or(0) > 0)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::filesystem::path dir_;
  std::unique_ptr<SimServer> sim_;
};

TEST_F(RecordEnd, ADatabaseDeletedOrReplacedEndsItWithoutClaimingTheTrades) {
  const std::string url = StartMarket();
  // Another application's database, renamed over the recording.
  const std::string other = (dir_ / "other.sqlite").string();
  const auto makeOther = [&] {
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE theirs(v); INSERT INTO theirs VALUES(7)", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"deleted", [&] { std::filesystem::remove(Db()); }, "the file was deleted"},
      {"replaced",
       [&] {
         makeOther();
         std::filesystem::rename(other, Db());
       },
       "another file was put in its place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Db() + suffix);
    const pid_t child = Spawn(url, {"--interval", "1", "--seconds", "60"});
    ASSERT_TRUE(WaitForStoredTrades());
    c.act();
    const Ended ended = WaitEnd(child);
    ASSERT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, 1);
    // One line, naming the file and what became of it.
    EXPECT_EQ(ended.err, "tenlevel-cli: record: " + Db() + ": " + c.reason +
                             " while recording; what was recorded into it is lost\n");
    EXPECT_NE(ended.out.find("recorded 2 codes, 0 trades stored ("), std::string::npos)
        << ended.out;
    EXPECT_NE(ended.out.find(" lost with the file)"), std::string::npos) << ended.out;
    // The lost file's log is not left to be read into the next database at the path: the one put
    // in its place reads as it was written.
    EXPECT_FALSE(std::filesystem::exists(Db() + "-wal"));
    if (std::string(c.name) == "replaced") {
      EXPECT_EQ(FirstCount(Db(), "SELECT v FROM theirs"), 7);
    }
  }
}

TEST_F(RecordEnd, AWriteErrorMidRecordingEndsItAndTheSummaryCountsWhatTheFileHolds) {
  const std::string url = StartMarket();
  // Room for the empty database, not for the simulated morning's trades.
  const pid_t child = Spawn(url, {"--interval", "1", "--seconds", "60"}, 256 * 1024);
  const Ended ended = WaitEnd(child);
  ASSERT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 1);
  EXPECT_EQ(ended.err.rfind("tenlevel-cli: record: " + Db() + ": ", 0), 0u) << ended.err;
  EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
  const std::optional<long long> held = FirstCount(Db(), "SELECT count(*) FROM trades");
  ASSERT_TRUE(held);
  EXPECT_NE(ended.out.find("recorded 2 codes, " + std::to_string(*held) + " trades stored, "),
            std::string::npos)
      << ended.out;
}

TEST_F(RecordEnd, SigtermEndsItAgainstAServiceThatNeverAnswersWithTheSummary) {
  FixtureServer silent([](const FixtureRequest&) {
    FixtureReply reply;
    reply.fault = FixtureFault::kSilence;
    return reply;
  });
  ASSERT_TRUE(silent.Ok());
  const pid_t child = Spawn(silent.BaseUrl(), {"--interval", "60"});
  ASSERT_TRUE(silent.WaitForRequests(1));
  kill(child, SIGTERM);
  // The contract: it ends soon after the signal, not after the round's 60 s budget.
  const Ended ended = WaitEnd(child);
  ASSERT_TRUE(ended.exited) << "still running " << kEndBound.count() << " s after SIGTERM";
  EXPECT_EQ(ended.code, 1);  // nothing usable came
  EXPECT_NE(ended.out.find("recorded 2 codes, 0 trades stored"), std::string::npos) << ended.out;
  EXPECT_NE(ended.err.find("no usable reply"), std::string::npos) << ended.err;
}

}  // namespace
}  // namespace tenlevel::record
