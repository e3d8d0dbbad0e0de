#pragma once
// Brings the core's query reports (service_log.h) to the window thread and hands each to every
// listener there: the status strip and the pane tags both read them.

#include <QObject>
#include <functional>
#include <vector>

#include "queries/service_log.h"

namespace tenlevel {

class QueryFeed : public QObject {
 public:
  // Becomes the program's query observer until destroyed. GUI thread.
  explicit QueryFeed(QObject* parent);
  ~QueryFeed() override;

  using Listener = std::function<void(const QueryReport&)>;
  // Adds a listener; it runs on the GUI thread for every report from now on. GUI thread.
  void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace tenlevel
