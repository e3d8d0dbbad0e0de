// The watchlist's 录制 toggle: it records the watchlist into the data folder's database and shows
// the trades stored in the status strip; a database that cannot be written, or that is deleted
// while recording, shows as a failure and turns the toggle off; one of an earlier version is
// converted first.
#include "gui/record_toggle.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include "frozen_sim.h"
#include "gui/main_window.h"
#include "gui/watchlist_dock.h"
#include "gui/watchlist_model.h"
#include "gui_test_support.h"
#include "record/schema.h"
#include "runtime/workers.h"

namespace tenlevel {
namespace {

// The count `sql` gives on the database at `path`; -1 when it cannot be read.
long long CountOf(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  long long count = -1;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &query, nullptr);
    if (query != nullptr && sqlite3_step(query) == SQLITE_ROW)
      count = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return count;
}

// A frozen service, and the data folder one of the test's own while it runs.
class RecordToggleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.Ok());
    qputenv("XDG_DATA_HOME", data_.path().toUtf8());
  }
  void TearDown() override {
    if (previous_.isEmpty()) {
      qunsetenv("XDG_DATA_HOME");
    } else {
      qputenv("XDG_DATA_HOME", previous_);
    }
  }

  // The 录制 action of `window`'s watchlist, which holds 600123.
  static QAction* RecordAction(MainWindow& window) {
    window.show();
    window.Watchlist()->Model()->Add(QStringLiteral("600123"));
    return window.Watchlist()->View()->findChild<QAction*>(QStringLiteral("record"));
  }

  // Waits until `status` shows trades recorded.
  static bool TradesRecorded(const QLabel* status) {
    return WaitUntil([&] {
      return status->text().contains(QStringLiteral("录制中")) &&
             !status->text().contains(QStringLiteral("录制中 0 笔"));
    });
  }

  FrozenSim sim_;
  QTemporaryDir data_;
  const QByteArray previous_ = qgetenv("XDG_DATA_HOME");
};

TEST_F(RecordToggleTest, RecordsTheWatchlistAndAFailureTurnsItOff) {
  {
    MainWindow window(sim_.settings);
    QAction* record = RecordAction(window);
    ASSERT_NE(record, nullptr);
    auto* status = window.findChild<QLabel*>(QStringLiteral("statusLine"));

    record->trigger();
    EXPECT_TRUE(record->isChecked());
    // The first round fills the frozen morning from the pages.
    ASSERT_TRUE(TradesRecorded(status)) << status->text().toStdString();
    SaveScreenshot(&window, "recording");
    record->trigger();
    EXPECT_FALSE(status->text().contains(QStringLiteral("录制")));
    ASSERT_TRUE(WaitUntil([] { return ProgramWorkers().Live() == 0; }));
    EXPECT_EQ(RecordToggle::DefaultDatabase(), data_.path() + "/tenlevel/market.sqlite");
    EXPECT_GT(CountOf(RecordToggle::DefaultDatabase(), "SELECT count(*) FROM trades"), 0);

    // The database deleted while recording: a failure that names the file, never success.
    const long long rounds =
        CountOf(RecordToggle::DefaultDatabase(), "SELECT count(*) FROM rounds");
    record->trigger();
    ASSERT_TRUE(WaitUntil([&] {
      return CountOf(RecordToggle::DefaultDatabase(), "SELECT count(*) FROM rounds") > rounds;
    })) << status->text().toStdString()
        << " rounds " << rounds;
    QFile::remove(RecordToggle::DefaultDatabase());
    ASSERT_TRUE(WaitUntil([&] { return !record->isChecked(); }));
    EXPECT_TRUE(status->text().contains(QStringLiteral("录制失败：") +
                                        RecordToggle::DefaultDatabase() +
                                        QStringLiteral(": the file was deleted")))
        << status->text().toStdString();
    ASSERT_TRUE(WaitUntil([] { return ProgramWorkers().Live() == 0; }));

    // A folder where the database should be: the failure names it, and the toggle goes off.
    QFile::remove(RecordToggle::DefaultDatabase());
    QDir().mkpath(RecordToggle::DefaultDatabase());
    record->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !record->isChecked(); }));
    EXPECT_TRUE(status->text().contains(QStringLiteral("录制失败：") +
                                        RecordToggle::DefaultDatabase() +
                                        QStringLiteral(": is a directory")))
        << status->text().toStdString();
    ASSERT_TRUE(WaitUntil([] { return ProgramWorkers().Live() == 0; }));
  }
}

// A service that cannot be reached: the strip says the requests failed, never only that it records.
TEST_F(RecordToggleTest, FailedRequestsAreSaid) {
  Settings settings = sim_.settings;
  settings.serviceUrl = "http://127.0.0.1:9/";
  settings.quoteHost = "127.0.0.1:9";
  MainWindow window(settings);
  QAction* record = RecordAction(window);
  ASSERT_NE(record, nullptr);
  auto* status = window.findChild<QLabel*>(QStringLiteral("statusLine"));
  record->trigger();
  EXPECT_TRUE(WaitUntil([&] { return status->text().contains(QStringLiteral("次请求失败")); }))
      << status->text().toStdString();
  EXPECT_TRUE(status->text().startsWith(QStringLiteral("录制中 0 笔，")))
      << status->text().toStdString();
  record->trigger();
  ASSERT_TRUE(WaitUntil([] { return ProgramWorkers().Live() == 0; }));
}

// The window's database left by an earlier version: converted in place, its rows kept, then
// recorded into.
TEST_F(RecordToggleTest, AnOlderRecordingIsConvertedAndRecordedInto) {
  QDir().mkpath(data_.path() + "/tenlevel");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(RecordToggle::DefaultDatabase()).constData(), &db),
              SQLITE_OK);
    const std::string rows =
        std::string(record::kSchemaV2Sql) +
        "INSERT INTO meta VALUES('schema_version', '2');"
        "INSERT INTO trades VALUES('600123', '2020-01-02', 34201500, 7, 10230, 500, 5115, 11, 12, "
        "2);";
    EXPECT_EQ(sqlite3_exec(db, rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  {
    MainWindow window(sim_.settings);
    QAction* record = RecordAction(window);
    ASSERT_NE(record, nullptr);
    auto* status = window.findChild<QLabel*>(QStringLiteral("statusLine"));
    record->trigger();
    ASSERT_TRUE(TradesRecorded(status)) << status->text().toStdString();
    record->trigger();
    ASSERT_TRUE(WaitUntil([] { return ProgramWorkers().Live() == 0; }));
  }
  const QString path = RecordToggle::DefaultDatabase();
  EXPECT_EQ(CountOf(path, "SELECT value FROM meta WHERE key = 'schema_version'"), 3);
  EXPECT_EQ(CountOf(path, "SELECT count(*) FROM trades WHERE day = 20200102"), 1);
  EXPECT_GT(CountOf(path, "SELECT count(*) FROM trades WHERE day != 20200102"), 0);
}

}  // namespace
}  // namespace tenlevel
