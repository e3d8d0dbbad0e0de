// Record the simulated service for a few seconds with the recorder, replay the recording at its
// start, and the client shows what was recorded: the same ten levels and the same ticks. The
// recording is replayed as the recorder wrote it and as the same day written
// in schema version 1, which the replay reads as well.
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
#include "record/compressed.h"
#include "record/record_upgrade.h"
#include "record/recorder.h"
#include "sim/replay.h"
#include "sim_fixture.h"
#include "support/recording_file.h"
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

  // Records kCodes until two rounds are in the database, every raw reply kept as well.
  void Record() {
    record::RecorderOptions options{{std::begin(kCodes), std::end(kCodes)},
                                    DbPath(),
                                    std::chrono::milliseconds(300),
                                    settings_};
    options.keepReplies = true;
    // Every round reaches every code however slow the machine (a sanitizer build under load):
    // the checks below read each code's first book and pages.
    options.roundBudget = std::chrono::seconds(60);
    record::Recorder recorder(std::move(options));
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
    ASSERT_EQ(recorder.Stats().unreached, 0);
  }

  // Serves the recording at `path` from the moment every code had its first book, the moment held.
  void StartReplay(const std::string& path) {
    if (replayServer_) replayServer_->Stop();
    std::string error;
    std::unique_ptr<Recording> recording = Recording::Open(path, "", error);
    ASSERT_TRUE(recording) << error;
    if (path == DbPath()) {  // a replay starts at the day's first recorded trade by default
      const auto first = Rows("SELECT min(time) FROM trades");
      ASSERT_EQ(first.size(), 1u);
      EXPECT_EQ(std::to_string(recording->FirstMomentMs()), first[0][0]);
    }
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

  // The rows of `sql` on the recording: each row's columns as texts, a blob column's bytes
  // unpacked from their zstd frame.
  std::vector<std::vector<std::string>> Rows(const char* sql, const std::string& code = "") {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
    if (!code.empty()) sqlite3_bind_text(statement, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::vector<std::string>> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string>& row = rows.emplace_back();
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const bool blob = sqlite3_column_type(statement, i) == SQLITE_BLOB;
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
        std::string text(bytes != nullptr ? bytes : "", sqlite3_column_bytes(statement, i));
        row.push_back(blob ? record::Decompress(text).value_or("<not zstd>") : text);
      }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
  }

  // The first raw reply of `code` to `query` ("ten"; "page" is page 1).
  std::string FirstReply(const std::string& code, const char* query) {
    const std::string sql =
        std::string("SELECT body FROM replies WHERE code = ?1 AND query = '") + query +
        "' AND coalesce(page, 1) = 1 ORDER BY received_day, received_ms LIMIT 1";
    const auto rows = Rows(sql.c_str(), code);
    return rows.empty() ? "" : rows[0][0];
  }

  // The recorded day written in schema version 1: every book as received, the trades as text and
  // the raw replies.
  void WriteVersion1(RecordingFile& file) {
    const std::string receivedAt =
        "printf('%04d-%02d-%02d %02d:%02d:%02d.%03d', received_day / 10000, received_day / 100 % "
        "100, received_day % 100, received_ms / 3600000, received_ms / 60000 % 60, received_ms / "
        "1000 % 60, received_ms % 1000)";
    for (const auto& row :
         Rows(("SELECT code, " + receivedAt + ", body FROM replies WHERE query = 'ten'").c_str())) {
      file.AddBook(row[0], row[1], row[2]);
    }
    // The trading day beside each book, as the recorder wrote it.
    const auto days = Rows(
        "SELECT DISTINCT printf('%04d-%02d-%02d', day / 10000, day / 100 % 100, day % 100) FROM "
        "books");
    ASSERT_EQ(days.size(), 1u);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(file.Db(), "UPDATE books SET day = ?1", -1, &update, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(update, 1, days[0][0].c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    sqlite3_finalize(update);
    for (const auto& row : Rows(("SELECT code, query, " + receivedAt +
                                 ", body, coalesce(page, 0) FROM replies WHERE query != 'ten'")
                                    .c_str())) {
      file.AddReply(row[0], row[1], row[2], row[3], std::stoi(row[4]));
    }
    for (const auto& row :
         Rows("SELECT t.code, printf('%04d-%02d-%02d', t.day / 10000, t.day / 100 % 100, t.day % "
              "100), t.field1, t.time, t.price, t.volume, t.size_figure, "
              "t.field6, t.field7, t.direction, (SELECT price_decimals FROM books b "
              "WHERE b.code = t.code LIMIT 1) FROM trades t")) {
      TradeRow trade{std::stoll(row[2]), std::stoi(row[3]),  std::stoll(row[4]),
                     std::stoll(row[5]), std::stoll(row[6]), std::stoll(row[7]),
                     std::stoll(row[8]), std::stoll(row[9])};
      ASSERT_NO_FATAL_FAILURE(file.AddTrade(
          row[0], row[1], TradeRecordText(RecordedTradeOf(trade, std::stoi(row[10])))));
    }
  }

  std::string DbPath() const { return dir_ + "/day.sqlite"; }

  std::string dir_;
  std::unique_ptr<SimServer> replayServer_;
  Settings replaySettings_;
};

TEST_F(ReplayRoundTrip, TheClientShowsWhatWasRecordedInEitherSchemaVersion) {
  ASSERT_NO_FATAL_FAILURE(Record());
  RecordingFile version1;
  ASSERT_NO_FATAL_FAILURE(WriteVersion1(version1));
  version1.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const std::string upgraded = dir_ + "/upgraded.sqlite";
  std::filesystem::copy_file(version1.Path(), upgraded);
  record::UpgradeReport report;
  std::string error;
  ASSERT_TRUE(record::UpgradeRecording(upgraded, "test", report, error)) << error;
  EXPECT_GT(report.trades, 0);
  EXPECT_EQ(report.rawTrades + report.rawBooks, 0);
  EXPECT_GT(report.books, 0);
  // A converted recording is the recorder's own: a second conversion is refused.
  EXPECT_FALSE(record::UpgradeRecording(upgraded, "test", report, error));
  for (const std::string& path : {DbPath(), version1.Path(), upgraded}) {
    SCOPED_TRACE(path);
    ASSERT_NO_FATAL_FAILURE(StartReplay(path));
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
      const std::string book = FirstReply(code, "ten");
      ASSERT_FALSE(book.empty()) << code;
      MemoryWindow recorded;
      ShowTenLevels(recorded, book);
      EXPECT_EQ(BookRuns(replayed), BookRuns(recorded)) << code;
      EXPECT_EQ(BookRuns(replayed), BookRuns(live)) << code;
      EXPECT_EQ(BookRuns(replayed).size(), 53u) << code;
      MemoryWindow bookOnly;
      bookOnly.SetControlText(Control::编辑框2, code);
      QueryTenLevels(bookOnly, replaySettings_);
      EXPECT_EQ(bookOnly.Text(Control::编辑框1), book) << code;  // byte for byte

      // The ticks: every row the live service gave, change included, and the same for a page of
      // them; the first page as recorded.
      const std::string firstPage = FirstReply(code, "page");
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
}

}  // namespace
}  // namespace tenlevel
