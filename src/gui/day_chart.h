#pragma once
// The day chart (分时图): the price line and the running average over the session axis, the
// previous close as a dashed base line, prices on the left and percent on the right, volume bars
// below coloured by whether their minute closed up or down, a title naming the stock and the
// minute of its last bar, and a crosshair that follows the mouse with the minute's time, price,
// change, volume and average (never in a picture, see ChartPicture). Every value-to-pixel mapping
// comes from the core (chart_scales.h); this widget only paints.

#include <QHash>
#include <QPixmap>
#include <QPolygonF>
#include <QStaticText>
#include <QWidget>
#include <optional>
#include <vector>

#include "view/chart_scales.h"

namespace tenlevel {

class DayChart : public QWidget {
 public:
  explicit DayChart(QWidget* parent = nullptr);

  // The bars of `code`'s day with its previous close and limits (zero: unknown). GUI thread.
  void SetDay(QString code, std::vector<MinuteBar> bars, double previousClose, PriceLimits limits);
  // The stock's name, shown after its code in the title ("" when unknown). GUI thread.
  void SetName(const QString& name);
  // The title: the code, the name if known, "分时" and the minute of the last bar ("600123 澄川科技
  // 分时 至 14:32"). GUI thread.
  QString Title() const;
  // A line shown instead of the chart while it has no bars ("查询中…", a failure).
  void SetNote(const QString& note);
  // Up in red and down in green, or swapped.
  void SetRedMeansDown(bool swapped);
  const std::vector<MinuteBar>& Bars() const { return bars_; }
  // The slot the crosshair stands on, if any.
  std::optional<int> CrosshairSlot() const { return crosshair_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // Everything but the focus frame.
  void PaintDay(QPainter& painter);
  struct Frame;  // the areas and scales of one paint
  Frame Layout() const;
  // Marks the kept picture of the chart as stale and repaints.
  void Invalidate();
  // Everything but the crosshair.
  void PaintChart(QPainter& painter, const Frame& frame);
  void PaintAxes(QPainter& painter, const Frame& frame);
  void PaintLines(QPainter& painter, const Frame& frame);
  void PaintVolume(QPainter& painter, const Frame& frame) const;
  void PaintCrosshair(QPainter& painter, const Frame& frame) const;
  // `text` in the widget's font, laid out once and kept while the chart shows it.
  const QStaticText& Label(const QString& text);
  // Draws Label(text) in `area`, aligned by `alignment` (horizontal and vertical flags).
  void DrawLabel(QPainter& painter, const QRectF& area, Qt::Alignment alignment,
                 const QString& text);
  QColor Up() const;
  QColor Down() const;

  QString code_;
  int decimals_ = 2;  // of the code's prices
  QString name_;
  std::vector<MinuteBar> bars_;
  double previousClose_ = 0;
  PriceLimits limits_;
  QString note_;
  bool redMeansDown_ = false;
  std::optional<int> crosshair_;
  QPixmap chart_;           // the chart without the crosshair
  bool chartStale_ = true;  // chart_ must be painted again before it is shown
  // The lines of the last chart paint, their memory reused by the next one.
  QPolygonF priceLine_, averageLine_;
  // The labels drawn by the last chart paint and those of the running one, see Label.
  QHash<QString, QStaticText> labels_, nextLabels_;
};

}  // namespace tenlevel
