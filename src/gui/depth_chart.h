#pragma once
// The depth chart (深度图): the cumulative bid and ask volumes of the ten levels as two stepped
// areas on either side of the last price, under a title naming the stock and the time of the book.
// The mapping comes from the core (chart_scales.h); this widget only paints.

#include <QWidget>
#include <vector>

#include "view/chart_scales.h"

class QPainter;

namespace tenlevel {

class DepthChart : public QWidget {
 public:
  explicit DepthChart(QWidget* parent = nullptr);

  // The book of `code` (`name` "" when unknown) as it stood at `time` ("10:31:05"): its levels
  // (best first) and last price. The title names all three before the legend. GUI thread.
  void SetBook(QString code, QString name, QString time, std::vector<DepthLevel> bids,
               std::vector<DepthLevel> asks, double lastPrice);
  void SetRedMeansDown(bool swapped);
  const QString& Code() const { return code_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Everything but the focus frame.
  void PaintDepth(QPainter& painter);
  QString code_, name_, time_;
  int decimals_ = 2;  // of the code's prices
  std::vector<DepthLevel> bids_, asks_;
  double lastPrice_ = 0;
  bool redMeansDown_ = false;
};

}  // namespace tenlevel
