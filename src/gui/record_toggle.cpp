#include "gui/record_toggle.h"

#include <QAction>
#include <QFile>
#include <QStandardPaths>
#include <filesystem>

#include "gui/control_factory.h"
#include "gui/qt_window_ops.h"
#include "gui/status_line.h"
#include "gui/watchlist_model.h"
#include "market/stock_code.h"
#include "program/program_options.h"
#include "record/clickhouse_client.h"
#include "record/record_upgrade.h"
#include "record/recorder.h"
#include "record/recording_kind.h"
#include "runtime/worker_context.h"
#include "runtime/workers.h"

namespace tenlevel {

RecordToggle::RecordToggle(QAction* action, WatchlistModel* model, QtWindowOps& ops,
                           const Settings& settings, StatusLine* status)
    : QObject(action),
      action_(action),
      model_(model),
      ops_(ops),
      settings_(settings),
      status_(status) {
  action_->setCheckable(true);
  connect(action_, &QAction::toggled, this, &RecordToggle::Toggled);
  connect(model_, &WatchlistModel::CodesChanged, this, [this] {
    if (!recorder_) return;
    End();
    Begin();
  });
}

RecordToggle::~RecordToggle() {
  if (recorder_) {
    conversion_->request_stop();
    recorder_->Stop();
  }
}

QString RecordToggle::DefaultDatabase() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/tenlevel/market.sqlite");
}

void RecordToggle::Toggled(bool on) {
  if (on == (recorder_ != nullptr)) return;
  if (on) {
    earlierTrades_ = 0;
    Begin();
  } else {
    End();
    status_->ShowRecording({}, false);
  }
}

void RecordToggle::Begin() {
  record::RecorderOptions options;
  // The data service knows six-digit codes: a symbol of the watchlist (an index) is not recorded.
  for (const QString& code : model_->Codes()) {
    if (IsStockCode(code.toStdString())) options.codes.push_back(code.toStdString());
  }
  if (options.codes.empty()) {
    status_->ShowRecording(QStringLiteral("录制失败：自选股为空"), true);
    action_->setChecked(false);
    return;
  }
  // The record_db setting, else the default file.
  options.dbPath = settings_.recordDb.empty() ? QFile::encodeName(DefaultDatabase()).toStdString()
                                              : settings_.recordDb;
  options.settings = settings_;
  options.programVersion = VersionText("tenlevel");
  // A file's folder is made when missing; a ClickHouse store keeps its queue in a folder of its
  // own.
  const bool sqliteFile = !record::IsClickHouseUrl(options.dbPath);
  const std::string dbPath = options.dbPath;
  const std::filesystem::path folder =
      sqliteFile ? std::filesystem::path(dbPath).parent_path() : std::filesystem::path();
  const uint64_t generation = ++generation_;
  trades_ = 0;
  // Called on the recorder's thread; the report runs on the window thread, or not at all once the
  // window closes.
  auto observer = [this, &ops = ops_, generation](const record::RecorderEvent& event) {
    ops.Apply([&](WindowOps&) { Report(generation, event); });
  };
  recorder_ = std::make_shared<record::Recorder>(std::move(options), observer);
  status_->ShowRecording(QStringLiteral("录制中 0 笔"), false);
  conversion_ = std::make_shared<std::stop_source>();
  ProgramWorkers().Start([this, &ops = ops_, recorder = recorder_, generation, folder, sqliteFile,
                          dbPath, conversion = conversion_] {
    // The program's stop (the window closing) stops the recorder.
    std::stop_callback stop(CurrentStopToken(), [&recorder] { recorder->Stop(); });
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string error;
    // A recording of an earlier version is converted first, in one transaction: the window
    // records into it as the command line would after `record --upgrade`. Closing the window or
    // turning 录制 off stops the conversion and leaves the file as it was.
    std::string reason;
    const record::RecordingKind kind =
        sqliteFile ? record::ReadRecordingKind(dbPath, reason) : record::RecordingKind::kNew;
    if (kind == record::RecordingKind::kVersion1 || kind == record::RecordingKind::kVersion2) {
      ops.Apply([&](WindowOps&) {
        if (generation == generation_) {
          status_->ShowRecording(QStringLiteral("录制：正在转换旧版录制文件…"), false);
        }
      });
      record::UpgradeReport report;
      std::stop_callback closing(CurrentStopToken(), [&conversion] { conversion->request_stop(); });
      if (!record::UpgradeRecording(dbPath, VersionText("tenlevel"), report, error,
                                    conversion->get_token())) {
        error = dbPath + ": " + error;
      }
    }
    if (!error.empty() || !recorder->Start(error)) {
      record::RecorderEvent event;
      event.ended = true;
      event.error = error;
      ops.Apply([&](WindowOps&) { Report(generation, event); });
      return;
    }
    recorder->Wait();
  });
}

void RecordToggle::End() {
  if (!recorder_) return;
  conversion_->request_stop();
  recorder_->Stop();
  recorder_.reset();  // the worker that waits for it lets it go
  earlierTrades_ += trades_;
  trades_ = 0;
  ++generation_;
}

void RecordToggle::Report(uint64_t generation, const record::RecorderEvent& event) {
  if (generation != generation_) return;
  trades_ = event.stats.trades;
  if (!event.error.empty()) {
    End();
    status_->ShowRecording(QStringLiteral("录制失败：") + QString::fromStdString(event.error),
                           true);
    const QSignalBlocker quiet(action_);
    action_->setChecked(false);
    return;
  }
  if (event.ended) return;
  // Requests that failed are said; when none brought anything usable, the line reads as a failure.
  const record::RecorderStats& stats = event.stats;
  QString text = QStringLiteral("录制中 %1 笔").arg(earlierTrades_ + trades_);
  if (stats.failures > 0) text += QStringLiteral("，%1 次请求失败").arg(stats.failures);
  status_->ShowRecording(text, stats.failures > 0 && stats.usable == 0);
}

}  // namespace tenlevel
