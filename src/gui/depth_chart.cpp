/*
 * Paints the depth chart from the book that SetBook stores. Each paint derives a DepthRange from
 * the last price and both sides, maps prices across and volumes up with two ValueScales, then
 * draws in order: the frame and volume grid, the price ticks, the bid and ask outlines as
 * translucent polygons, a dashed line at the last price, and the title. paintEvent draws the focus
 * frame after all of this so that it lies on top.
 */
#include "gui/depth_chart.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>

#include "gui/chart_focus.h"
#include "market/market_table.h"

namespace tenlevel {
namespace {

// The left margin holds the volume labels, the top holds the title and the bottom holds the price
// labels.
constexpr int kDepthLeft = 64, kDepthRight = 16, kDepthTop = 26, kDepthBottom = 22;
const QColor kDepthGrid(0xE2, 0xE5, 0xEA);
const QColor kDepthAxisText(0x50, 0x50, 0x50);

}  // namespace

DepthChart::DepthChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("depthChart"));
  MakeFocusable(this);
  setMinimumSize(360, 240);
  // PaintDepth fills the whole widget white first, so Qt need not clear the background before a
  // paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(QStringLiteral("深度图"));
}

void DepthChart::SetBook(QString code, QString name, QString time, std::vector<DepthLevel> bids,
                         std::vector<DepthLevel> asks, double lastPrice) {
  code_ = std::move(code);
  // The price decimals follow the code and are used by both the price ticks and the title.
  decimals_ = PriceDecimalsOf(code_.toStdString());
  name_ = std::move(name);
  time_ = std::move(time);
  bids_ = std::move(bids);
  asks_ = std::move(asks);
  lastPrice_ = lastPrice;
  update();
}

void DepthChart::SetRedMeansDown(bool swapped) {
  redMeansDown_ = swapped;
  update();
}

void DepthChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintDepth(painter);
  PaintFocusFrame(this, painter);
}

void DepthChart::PaintDepth(QPainter& painter) {
  painter.fillRect(rect(), Qt::white);
  const DepthRange range = DepthRangeOf(lastPrice_, bids_, asks_);
  // An empty book or a price range of zero width gets a message instead of a chart, which also
  // keeps both scales from having an empty span.
  if (range.maxVolume <= 0 || range.prices.high <= range.prices.low) {
    painter.setPen(kDepthAxisText);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("无盘口数据（先查询十档数据）"));
    return;
  }
  // Both sides are held to at least 1 pixel, so a widget smaller than its margins still gets a
  // plot with positive size.
  const QRectF plot(kDepthLeft, kDepthTop, std::max(1, width() - kDepthLeft - kDepthRight),
                    std::max(1, height() - kDepthTop - kDepthBottom));
  // Prices run left to right, so the price scale is a ValueScale laid on its side.
  const ValueScale prices{range.prices.low, range.prices.high, 0, plot.width()};
  // The volume scale runs 10% past the largest cumulative volume: for a maxVolume of 2000, the
  // scale tops out at 2200.
  const ValueScale volumes{0, range.maxVolume * 1.1, plot.top(), plot.height()};
  // Subtracting from plot.right() turns the scale's top-down offset into a left-to-right x, so the
  // low price falls at plot.left() and the high price at plot.right().
  auto xOf = [&](double price) { return plot.right() - prices.YOf(price); };
  const QFontMetrics metrics(font());

  painter.setPen(kDepthGrid);
  painter.drawRect(plot);
  const double volumeStep = NiceStep(volumes.high, 5);
  for (double lots : AxisTicks(0, volumes.high, volumeStep)) {
    const double y = volumes.YOf(lots);
    painter.setPen(kDepthGrid);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(kDepthAxisText);
    // Each label is right-aligned in the left margin, 4 pixels short of the plot, and centred on
    // its grid line.
    painter.drawText(QRectF(0, y - metrics.height() / 2.0, kDepthLeft - 4, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(std::llround(lots)));
  }
  const double priceStep = NiceStep(range.prices.high - range.prices.low, 6);
  for (double price : AxisTicks(range.prices.low, range.prices.high, priceStep)) {
    const QString label = QString::number(price, 'f', decimals_);
    const double labelWidth = metrics.horizontalAdvance(label);
    // The clamp keeps the end labels inside the plot. A 40-pixel label for a price at plot.left()
    // would start 20 pixels to its left; the clamp moves it to start at plot.left().
    const double x =
        std::clamp(xOf(price) - labelWidth / 2, plot.left(), plot.right() - labelWidth);
    painter.drawText(QPointF(x, plot.bottom() + metrics.ascent() + 3), label);
  }

  painter.setRenderHint(QPainter::Antialiasing);
  const QColor up = redMeansDown_ ? QColor(0x00, 0x99, 0x33) : QColor(0xD0, 0x10, 0x10);
  const QColor down = redMeansDown_ ? QColor(0xD0, 0x10, 0x10) : QColor(0x00, 0x99, 0x33);
  // Buyers below the price in the colour of a rise, sellers above it in the colour of a fall.
  const std::pair<BookSide, QColor> sides[] = {{BookSide::kBid, up}, {BookSide::kAsk, down}};
  for (const auto& [side, colour] : sides) {
    const auto& levels = side == BookSide::kBid ? bids_ : asks_;
    // This is the far end handed to DepthOutline for each side: the range's low price for bids and
    // its high price for asks.
    const double edge = side == BookSide::kBid ? range.prices.low : range.prices.high;
    QPolygonF outline;
    for (const DepthPoint& point : DepthOutline(levels, side, edge)) {
      outline << QPointF(xOf(point.price), volumes.YOf(point.volume));
    }
    // A side with no levels gives an empty outline and draws nothing.
    if (outline.isEmpty()) continue;
    QColor fill = colour;
    fill.setAlpha(60);
    painter.setBrush(fill);
    painter.setPen(QPen(colour, 1.4));
    painter.drawPolygon(outline);
  }
  // Without a last price there is no marker line.
  if (lastPrice_ > 0) {
    const double x = xOf(lastPrice_);
    painter.setPen(QPen(kDepthAxisText, 1, Qt::DashLine));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
  painter.setPen(kDepthAxisText);
  QString title = code_;
  if (!name_.isEmpty()) title += QStringLiteral(" ") + name_;
  if (!time_.isEmpty()) title += QStringLiteral("  ") + time_;
  title += QStringLiteral("  现价 %1   买盘累计（左）  卖盘累计（右）  单位：手")
               .arg(QString::number(lastPrice_, 'f', decimals_));
  // The title is elided on the right to fit the plot's width.
  painter.drawText(QRectF(plot.left(), 4, plot.width(), kDepthTop - 6),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(title, Qt::ElideRight, static_cast<int>(plot.width())));
}

}  // namespace tenlevel
