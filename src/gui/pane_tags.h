#pragma once
// A small tag on each of the five panes naming the stock of the data it shows ("600123 澄川科技"),
// and whether that data is current: a pane that holds another code than the box, or whose last
// query failed, is dimmed and its tag says so; a query running for a while shows as waiting, and a
// list being filled shows how far its fill has come ("查询中 12/100"), beside the list rather than
// over its rows. The tags are labels, so screen readers read them; their tooltips explain the state
// in a sentence.

#include <QLabel>
#include <QObject>
#include <QTimer>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "queries/pane_states.h"

namespace tenlevel {

class QtWindowOps;

class PaneTags : public QObject {
 public:
  // Adds the tags to the panes of `ops` (controls already built) and follows the progress of the
  // lists' fills (the one progress observer of `ops`). GUI thread.
  PaneTags(QWidget* window, QtWindowOps& ops);

  // Records a query start or end. GUI thread.
  void Show(const QueryReport& report);

  const PaneStates& States() const { return states_; }
  QLabel* Tag(View view) const { return tags_[static_cast<size_t>(view)]; }
  // True while the view's pane is drawn dimmed.
  bool Dimmed(View view) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Redraw();
  void Place(View view);
  // The fill of a pane's list reached `done` of `total` (nullopt: it ended).
  void Progress(Control list, std::optional<std::pair<int, int>> progress);

  QtWindowOps& ops_;
  PaneStates states_;
  std::array<QLabel*, static_cast<size_t>(View::kCount)> tags_{};
  std::array<QString, static_cast<size_t>(View::kCount)> texts_{};  // before fitting their room
  // The progress (done, total) of each pane's list fill under way; shown while its query runs.
  std::array<std::optional<std::pair<int, int>>, static_cast<size_t>(View::kCount)> progress_{};
  // The layers that fade each pane's data while it is not current.
  std::array<std::vector<QWidget*>, static_cast<size_t>(View::kCount)> veils_{};
  QTimer ticker_;
};

}  // namespace tenlevel
