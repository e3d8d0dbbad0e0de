#pragma once
// The watchlist's 录制 toggle: while it is on, the recorder (src/record) records the watchlist's
// codes into the default database, and the status strip shows "录制中 N 笔". A change of the list
// restarts the recorder with the new codes. An error the recorder ends on (the database, or a
// market that began its day again) shows in the strip as a failure and turns the toggle off.
//
// The window thread never waits on SQLite or the network: the recorder is started, waited for and
// destroyed on a program worker, and its rounds run on threads of its own. Closing the window asks
// the program's workers to stop, which stops the recorder: the round under way is cut short and
// what completed is committed.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "settings/settings.h"

class QAction;

namespace tenlevel {

class QtWindowOps;
class StatusLine;
class WatchlistModel;

namespace record {
class Recorder;
struct RecorderEvent;
}  // namespace record

class RecordToggle : public QObject {
 public:
  // Makes `action` checkable and drives the recorder with it. GUI thread; every argument must
  // outlive the toggle.
  RecordToggle(QAction* action, WatchlistModel* model, QtWindowOps& ops, const Settings& settings,
               StatusLine* status);
  ~RecordToggle() override;  // stops the recorder without waiting for it

  // $XDG_DATA_HOME/tenlevel/market.sqlite (~/.local/share/tenlevel/market.sqlite): where the
  // window's recordings go unless the record_db setting names another file or a ClickHouse store.
  static QString DefaultDatabase();

 private:
  void Toggled(bool on);
  void Begin();
  void End();
  // A recorder's report, on the GUI thread; reports of a recorder turned off are ignored.
  void Report(uint64_t generation, const record::RecorderEvent& event);

  QAction* action_;
  WatchlistModel* model_;
  QtWindowOps& ops_;
  Settings settings_;
  StatusLine* status_;
  std::shared_ptr<record::Recorder> recorder_;
  // Stops the conversion of an older recording that the current recorder waits for.
  std::shared_ptr<std::stop_source> conversion_;
  uint64_t generation_ = 0;
  long long earlierTrades_ = 0;  // stored by the recorders of this toggle that were restarted
  long long trades_ = 0;         // stored by the current one
};

}  // namespace tenlevel
