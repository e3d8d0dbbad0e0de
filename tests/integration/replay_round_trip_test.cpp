// Record the simulated service for a few seconds with the recorder, replay the recording at its
// start, and the client shows what was recorded: the same ten levels and the same ticks.
//
// The recorded service is frozen, so what it showed while it was recorded is what it shows now,
// and the client's displays against the live service and against the replay can be compared
// whole, the per-row change from the quote endpoint included.

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "queries/ten_levels.h"
#include "queries/tick_page.h"
#include "queries/ticks.h"
#include "record/recorder.h"
#include "sim/replay.h"
#include "sim_fixture.h"
#include "window/memory_window.h"

namespace tenlevel {
namespace {

const char* const kCodes[] = {"600123", "000001"};

// The ten-level box's runs: text and format each.
std::vector<std::pair<std::string, CharFormat>> BookRuns(const MemoryWindow& window) {
  std::vector<std::pair<std::string, CharFormat>> runs;
  for (const RichRun& run : window.Runs(Control::超级编辑框_十档数据)) {
    runs.emplace_back(run.text, run.format);
  }
  return runs;
}

class ReplayRoundTrip : public SimFixture {
 protected:
  void SetUp() override {
    SimFixture::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "tenlevel-rt-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (replayServer_) replayServer_->Stop();
    SimFixture::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Records kCodes until two rounds are in the database.
  void Record() {
    record::Recorder recorder({{std::begin(kCodes), std::end(kCodes)},
                               DbPath(),
                               std::chrono::milliseconds(300),
                               settings_});
    std::string error;
    ASSERT_TRUE(recorder.Start(error)) << error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recorder.Stats().rounds < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    recorder.Finish();
    recorder.Wait();
    ASSERT_EQ(recorder.Error(), "");
    ASSERT_GE(recorder.Stats().rounds, 2);
  }

  // Serves the recording from the moment every code had its first book, the moment held.
  void StartReplay() {
    std::string error;
    std::unique_ptr<Recording> recording = Recording::Open(DbPath(), "", error);
    ASSERT_TRUE(recording) << error;
    ReplayOptions replayOptions;
    replayOptions.startMs = recording->FirstBookMomentMs();
    replayOptions.speed = 0;
    SimServerOptions options;
    options.accessKey = kKey;
    options.responder = std::make_shared<ReplayResponder>(std::move(recording), replayOptions);
    replayServer_ = std::make_unique<SimServer>(std::move(options));
    const int port = replayServer_->Start("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    replaySettings_ = settings_;
    replaySettings_.serviceUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
    replaySettings_.quoteHost = "127.0.0.1:" + std::to_string(port);
  }

  // The first recorded body of `code` in `table` ("books", or "replies" with `query`).
  std::string FirstRecorded(const std::string& code, const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK);
    sqlite3_bind_text(statement, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    std::string body;
    if (sqlite3_step(statement) == SQLITE_ROW) {
      body.assign(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                  sqlite3_column_bytes(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return body;
  }

  std::string DbPath() const { return dir_ + "/day.sqlite"; }

  std::string dir_;
  std::unique_ptr<SimServer> replayServer_;
  Settings replaySettings_;
};

TEST_F(ReplayRoundTrip, TheClientShowsWhatWasRecorded) {
  ASSERT_NO_FATAL_FAILURE(Record());
  ASSERT_NO_FATAL_FAILURE(StartReplay());
  for (const std::string code : kCodes) {
    MemoryWindow live;
    MemoryWindow replayed;
    for (MemoryWindow* window : {&live, &replayed}) {
      window->SetControlText(Control::编辑框2, code);
      window->SetControlText(Control::页码, "2");
    }
    for (auto query : {&QueryTenLevels, &QueryTicks, &QueryTickPage}) {
      EXPECT_EQ(query(live, settings_).end, QueryEnd::kShown) << code;
      EXPECT_EQ(query(replayed, replaySettings_).end, QueryEnd::kShown) << code;
    }

    // The ten levels: the first recorded book, served and shown as it was recorded.
    const std::string book =
        FirstRecorded(code, "SELECT body FROM books WHERE code = ?1 ORDER BY received_at LIMIT 1");
    ASSERT_FALSE(book.empty()) << code;
    MemoryWindow recorded;
    ShowTenLevels(recorded, book);
    EXPECT_EQ(BookRuns(replayed), BookRuns(recorded)) << code;
    EXPECT_EQ(BookRuns(replayed), BookRuns(live)) << code;
    EXPECT_EQ(BookRuns(replayed).size(), 53u) << code;

    // The ticks: every row the live service gave, change included, and the same for a page of
    // them; the first page as recorded.
    const std::string firstPage =
        FirstRecorded(code,
                      "SELECT body FROM replies WHERE code = ?1 AND query = 'page' AND page = 1 "
                      "ORDER BY received_at LIMIT 1");
    ASSERT_FALSE(firstPage.empty()) << code;
    const auto rows = replayed.Rows(Control::超级列表框_逐笔);
    EXPECT_EQ(rows.size(), 100u) << code;
    EXPECT_EQ(rows, live.Rows(Control::超级列表框_逐笔)) << code;
    EXPECT_EQ(replayed.Rows(Control::超级列表框_逐笔1), live.Rows(Control::超级列表框_逐笔1))
        << code;
    EXPECT_EQ(replayed.Text(Control::总页数), live.Text(Control::总页数)) << code;

    MemoryWindow again;
    again.SetControlText(Control::编辑框2, code);
    again.SetControlText(Control::页码, "1");
    QueryTickPage(again, replaySettings_);
    EXPECT_EQ(again.Text(Control::编辑框1), firstPage) << code;
  }
}

}  // namespace
}  // namespace tenlevel
