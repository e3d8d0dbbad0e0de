#include "gui/query_feed.h"

namespace tenlevel {

QueryFeed::QueryFeed(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("queryFeed"));
  // Reports come from worker threads; the observer is removed (and any running call has
  // returned) before this object dies, and posts to a dead object are dropped.
  SetQueryObserver([this](const QueryReport& report) {
    QMetaObject::invokeMethod(
        this,
        [this, report] {
          for (const Listener& listener : listeners_) listener(report);
        },
        Qt::QueuedConnection);
  });
}

QueryFeed::~QueryFeed() { SetQueryObserver({}); }

}  // namespace tenlevel
