// The recorder's rounds: a round counts only the codes whose poll succeeded, a round's budget cuts
// a slow service short and the codes it left go first in the next round, a signal ends a recording
// against a service that never answers, and the day follows the market's clock, not the machine's.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "cli/cli.h"
#include "record/book_text.h"
#include "record/code_poll.h"
#include "record/recorder.h"
#include "support/fixture_server.h"

namespace tenlevel::record {
namespace {

// The code a request body asks for ("&zb=CODE..." or "&two=CODE...").
std::string CodeOf(const std::string& body) {
  const size_t at = body.find('=');
  return at == std::string::npos ? "" : body.substr(at + 1, 6);
}

// A usable poll: no trade yet, and a book.
FixtureReply Usable(const FixtureRequest& request) {
  return Ok(request.body.find("&two=") == 0 ? BookText(CodeOf(request.body)) : "");
}

class RecordRounds : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("record_rounds_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    db_ = (dir_ / "day.sqlite").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  RecorderOptions Options(const FixtureServer& server, std::vector<std::string> codes) const {
    RecorderOptions options;
    options.codes = std::move(codes);
    options.dbPath = db_;
    options.interval = std::chrono::milliseconds(200);
    options.settings.serviceUrl = server.BaseUrl();
    options.settings.accessKey = "k";
    return options;
  }

  // Runs `recorder` until it has committed `rounds` rounds (10 s at most), then stops it.
  static void RunRounds(Recorder& recorder, long long rounds) {
    std::string error;
    ASSERT_TRUE(recorder.Start(error)) << error;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (recorder.Stats().rounds < rounds && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    recorder.Stop();
    recorder.Wait();
    EXPECT_EQ(recorder.Error(), "");
  }

  // The integer rows of `sql`, one value each.
  std::vector<long long> Column(const char* sql) const {
    sqlite3* db = nullptr;
    sqlite3_open(db_.c_str(), &db);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &query, nullptr);
    std::vector<long long> values;
    while (sqlite3_step(query) == SQLITE_ROW) values.push_back(sqlite3_column_int64(query, 0));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return values;
  }

  std::filesystem::path dir_;
  std::string db_;
};

TEST_F(RecordRounds, ARoundCountsOnlyTheCodesWhosePollSucceeded) {
  // 600001 is refused (a 4xx fails at once), 600002 answers.
  FixtureServer server([](const FixtureRequest& request) {
    if (CodeOf(request.body) == "600001") {
      FixtureReply refused;
      refused.status = 403;
      return refused;
    }
    return Usable(request);
  });
  ASSERT_TRUE(server.Ok());
  Recorder recorder(Options(server, {"600001", "600002"}));
  RunRounds(recorder, 2);
  const std::vector<long long> codes = Column("SELECT codes FROM rounds");
  ASSERT_GE(codes.size(), 2u);
  // The last round may have been cut short by the stop; every whole one counts 600002 alone.
  for (size_t n = 0; n + 1 < codes.size(); ++n) EXPECT_EQ(codes[n], 1) << n;
  for (long long failures : Column("SELECT failures FROM rounds WHERE round < (SELECT MAX(round) "
                                   "FROM rounds)")) {
    EXPECT_EQ(failures, 2);  // its ticks and its book
  }
}

TEST_F(RecordRounds, CodesLeftByARoundsBudgetGoFirstInTheNext) {
  // Every request takes 150 ms and one worker polls: a 400 ms round reaches about one of the three
  // codes. Without the codes left going first, the last code would never be reached.
  FixtureServer server([](const FixtureRequest& request) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return Usable(request);
  });
  ASSERT_TRUE(server.Ok());
  RecorderOptions options = Options(server, {"600001", "600002", "600003"});
  options.interval = std::chrono::milliseconds(400);
  options.workers = 1;
  Recorder recorder(std::move(options));
  std::string error;
  ASSERT_TRUE(recorder.Start(error)) << error;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Column("SELECT COUNT(DISTINCT code) FROM books") != std::vector<long long>{3} &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  recorder.Stop();
  recorder.Wait();
  EXPECT_EQ(Column("SELECT COUNT(DISTINCT code) FROM books"), std::vector<long long>{3});
  EXPECT_GT(recorder.Stats().unreached, 0);
}

TEST_F(RecordRounds, ASignalEndsARecordingAgainstAServiceThatNeverAnswers) {
  FixtureServer server([](const FixtureRequest&) {
    FixtureReply silent;
    silent.fault = FixtureFault::kSilence;
    return silent;
  });
  ASSERT_TRUE(server.Ok());
  const std::string codes = (dir_ / "codes.txt").string();
  std::ofstream(codes) << "600001\n600002\n";
  Settings settings;
  settings.serviceUrl = server.BaseUrl();
  settings.accessKey = "k";
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const size_t before = server.RequestCount();
    // The signal goes to this thread alone, which holds it blocked while it records.
    const pthread_t self = pthread_self();
    std::thread sender([&] {
      server.WaitForRequests(before + 1);
      pthread_kill(self, signal);
    });
    std::ostringstream out, err;
    const int code = RunCli({"record", "--codes", codes, "--db", db_, "--interval", "60"}, settings,
                            {}, out, err);
    sender.join();
    // Nothing usable came: exit 1, and the summary all the same.
    EXPECT_EQ(code, 1) << err.str();
    EXPECT_NE(out.str().find("recorded 2 codes"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("no usable reply"), std::string::npos) << err.str();
  }
}

TEST(MarketClock, IsChinasTimeWhateverTheMachinesZone) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  for (const char* zone : {"America/Los_Angeles", "Pacific/Kiritimati", "UTC"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    const time_t china = time(nullptr) + 8 * 3600;
    tm expected{};
    gmtime_r(&china, &expected);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &expected);
    const std::string stamp = MarketStamp();
    // A stamp taken across China's midnight may name the next day.
    if (stamp.substr(11, 8) != "00:00:00") {
      EXPECT_EQ(stamp.substr(0, 10), day);
    }
  }
  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace tenlevel::record
