#pragma once
// The depth chart (深度图): the cumulative bid and ask volumes of the ten levels as two stepped
// areas on either side of the last price. The mapping comes from the core (chart_scales.h); this
// widget only paints.

#include <QWidget>
#include <vector>

#include "view/chart_scales.h"

class QPainter;

namespace tenlevel {

class DepthChart : public QWidget {
 public:
  explicit DepthChart(QWidget* parent = nullptr);

  // The book of `code`: its levels (best first) and last price. GUI thread.
  void SetBook(QString code, std::vector<DepthLevel> bids, std::vector<DepthLevel> asks,
               double lastPrice);
  void SetRedMeansDown(bool swapped);
  const QString& Code() const { return code_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Everything but the focus frame.
  void PaintDepth(QPainter& painter);
  QString code_;
  std::vector<DepthLevel> bids_, asks_;
  double lastPrice_ = 0;
  bool redMeansDown_ = false;
};

}  // namespace tenlevel
