/*
 * Draws a day's minute bars as a price line and an average line over volume bars on a session
 * axis, with a crosshair and a value box that follow the mouse. SetDay, SetName, SetNote, the
 * colour swap and font changes only mark the chart stale and schedule a paint. paintEvent then
 * redraws the cached pixmap when it is stale or no longer matches the widget's size or pixel
 * ratio, blits it, and draws the crosshair on top, so a mouse move repaints only the crosshair.
 * Layout recomputes the areas and scales from the size and the bars on every paint and mouse move.
 * Static-text labels are cached from one chart paint to the next.
 */
#include "gui/day_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gui/chart_focus.h"
#include "market/market_table.h"
#include "view/minute_bars.h"

namespace tenlevel {
namespace {

// Left and right margins hold the price and percent labels, the bottom margin holds the clock
// labels, and kGap separates the price area from the volume area.
constexpr int kLeft = 58, kRight = 58, kTop = 10, kBottom = 22, kGap = 8;
const QColor kGrid(0xE2, 0xE5, 0xEA);
const QColor kAxisText(0x50, 0x50, 0x50);
const QColor kPriceLine(0x1F, 0x5F, 0xA8);
const QColor kAverageLine(0xE0, 0x9A, 0x00);

// Draws `line` with the painter's pen in pieces of a few segments. Qt's antialiasing rasteriser
// takes far longer over the outline of one long wide line than over short pieces of it (a day's
// 241 points at 800 x 480 measured 2.2-2.8 ms a line in one piece, 0.2-0.5 ms in pieces of 8
// segments). The pieces meet at shared points under the pen's square caps, which at this width
// look the same as its joins.
void DrawPolyline(QPainter& painter, const QPolygonF& line) {
  // With 241 points, the pieces start at 0, 8, …, 232, and each draws up to 9 points (8 segments)
  // sharing its end point with the next piece; the loop stops once only one point is left.
  constexpr qsizetype kPiece = 8;
  for (qsizetype first = 0; first + 1 < line.size(); first += kPiece) {
    const qsizetype points = std::min(kPiece + 1, line.size() - first);
    painter.drawPolyline(line.constData() + first, static_cast<int>(points));
  }
}

// A price with the decimals of its code's tick.
QString Price(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Where the title stands: the top right corner of the price area.
QRectF TitleArea(const QRectF& price) { return price.adjusted(4, 2, -4, -2); }

// Negative values already carry their minus sign from QString::number; zero gets no sign.
QString Percent(double value) {
  return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', 2) +
         QStringLiteral("%");
}

}  // namespace

// Both the paint and the mouse handler use one Layout result, so the crosshair maps positions
// exactly as the chart was drawn.
struct DayChart::Frame {
  QRectF price, volume;
  SessionScale axis;
  ValueScale prices, lots;
  PriceRange range;
};

DayChart::DayChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dayChart"));
  MakeFocusable(this);
  setMouseTracking(true);
  setMinimumSize(360, 240);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(QStringLiteral("分时图"));
}

void DayChart::SetDay(QString code, std::vector<MinuteBar> bars, double previousClose,
                      PriceLimits limits) {
  code_ = std::move(code);
  decimals_ = PriceDecimalsOf(code_.toStdString());
  bars_ = std::move(bars);
  previousClose_ = previousClose;
  limits_ = limits;
  note_.clear();
  // A crosshair index beyond the new, shorter list of bars is dropped rather than kept pointing
  // past the end.
  if (crosshair_ && *crosshair_ >= static_cast<int>(bars_.size())) crosshair_.reset();
  Invalidate();
}

void DayChart::SetName(const QString& name) {
  // An unchanged name leaves the cached picture as it is.
  if (name == name_) return;
  name_ = name;
  Invalidate();
}

QString DayChart::Title() const {
  QString title = code_;
  if (!name_.isEmpty()) title += QStringLiteral(" ") + name_;
  title += QStringLiteral(" 分时");
  if (!bars_.empty())
    title += QStringLiteral(" 至 ") + QString::fromStdString(SlotClock(bars_.back().slot));
  return title;
}

void DayChart::SetNote(const QString& note) {
  note_ = note;
  Invalidate();
}

void DayChart::SetRedMeansDown(bool swapped) {
  redMeansDown_ = swapped;
  Invalidate();
}

// The picture is rebuilt on the next paint only; several setters called in a row cost a single
// redraw.
void DayChart::Invalidate() {
  chartStale_ = true;
  update();
}

void DayChart::changeEvent(QEvent* event) {
  // Labels and axis text are sized with the widget's font, so the cached picture must be drawn
  // again.
  if (event->type() == QEvent::FontChange) Invalidate();
  QWidget::changeEvent(event);
}

QColor DayChart::Up() const {
  return redMeansDown_ ? QColor(0x00, 0x99, 0x33) : QColor(0xD0, 0x10, 0x10);
}
QColor DayChart::Down() const {
  return redMeansDown_ ? QColor(0xD0, 0x10, 0x10) : QColor(0x00, 0x99, 0x33);
}

DayChart::Frame DayChart::Layout() const {
  Frame frame;
  // The floors keep the scales positive on a tiny widget. For example, a 360×240 widget gives a
  // width of 244 and a height of 200, split into a 144-pixel price area and a 56-pixel volume
  // area.
  const double width = std::max(1, this->width() - kLeft - kRight);
  const double height = std::max(40, this->height() - kTop - kBottom - kGap);
  frame.price = QRectF(kLeft, kTop, width, height * 0.72);
  frame.volume = QRectF(kLeft, frame.price.bottom() + kGap, width, height * 0.28);
  frame.axis = SessionScale{frame.price.left(), frame.price.width()};
  double lowest = 0, highest = 0, maxLots = 0;
  for (const MinuteBar& bar : bars_) {
    // A lowest of 0 means "none yet", so the first bar's low seeds it.
    lowest = lowest == 0 ? bar.low : std::min(lowest, bar.low);
    highest = std::max(highest, bar.high);
    maxLots = std::max(maxLots, bar.Lots());
  }
  // The price range comes from the previous close, the day's extremes and the limits together, not
  // from the bars alone.
  frame.range = DayPriceRange(previousClose_, lowest, highest, limits_);
  frame.prices =
      ValueScale{frame.range.low, frame.range.high, frame.price.top(), frame.price.height()};
  // The top of the volume scale is 10% above the largest bar, so that bar stays below the top
  // edge; the floor of 1 keeps the scale non-empty on a day with no volume.
  frame.lots =
      ValueScale{0, std::max(1.0, maxLots * 1.1), frame.volume.top(), frame.volume.height()};
  return frame;
}

void DayChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintDay(painter);
  PaintFocusFrame(this, painter);
}

void DayChart::PaintDay(QPainter& painter) {
  // With no bars there is no pixmap and no crosshair: only the note, or the fallback text, centred
  // on white.
  if (bars_.empty()) {
    painter.fillRect(rect(), Qt::white);
    painter.setPen(kAxisText);
    painter.drawText(rect(), Qt::AlignCenter,
                     note_.isEmpty() ? QStringLiteral("无分时数据") : note_);
    return;
  }
  // The chart changes with its data, colours and size; the crosshair with every mouse move. The
  // chart is kept as a picture, so that a move repaints only the crosshair over it; new data
  // paints the picture again in the memory it has.
  const Frame frame = Layout();
  const qreal ratio = devicePixelRatioF();
  // The pixmap is held in device pixels, e.g. a 400×300 widget at ratio 1.5 needs 600×450; a size
  // or ratio change forces a redraw.
  if (chart_.size() != size() * ratio || chart_.devicePixelRatio() != ratio) {
    chart_ = QPixmap(size() * ratio);
    chart_.setDevicePixelRatio(ratio);
    chartStale_ = true;
  }
  if (chartStale_) {
    QPainter chart(&chart_);
    chart.setFont(font());  // a painter on a pixmap does not take the widget's font
    PaintChart(chart, frame);
    chartStale_ = false;
  }
  painter.drawPixmap(0, 0, chart_);
  if (TakingPicture(this)) return;  // the crosshair follows the pointer: no part of a picture
  painter.setRenderHint(QPainter::Antialiasing);
  PaintCrosshair(painter, frame);
}

void DayChart::PaintChart(QPainter& painter, const Frame& frame) {
  // The widget is marked as painting opaquely, so every pixel of the picture must be covered.
  painter.fillRect(rect(), Qt::white);
  PaintAxes(painter, frame);
  // Volume bars are upright rectangles: sharp edges need no antialiasing.
  PaintVolume(painter, frame);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintLines(painter, frame);
  painter.setPen(kAxisText);
  DrawLabel(painter, TitleArea(frame.price), Qt::AlignRight | Qt::AlignTop, Title());
  if (!note_.isEmpty())
    DrawLabel(painter, frame.price.adjusted(4, 2, -4, -2), Qt::AlignRight | Qt::AlignBottom, note_);
  // Labels not drawn this time are dropped.
  labels_.swap(nextLabels_);
  nextLabels_.clear();
}

// A label already used in this paint is returned as it is; otherwise one from the previous paint
// is moved over, keeping its prepared layout, or a new one is made. Labels that go unused are
// dropped by the swap at the end of PaintChart.
const QStaticText& DayChart::Label(const QString& text) {
  if (auto kept = nextLabels_.constFind(text); kept != nextLabels_.constEnd()) return *kept;
  QStaticText label = labels_.take(text);
  // take() returns an empty QStaticText when the text was not cached, which marks a label still to
  // be set up.
  if (label.text().isEmpty()) {
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
  }
  return *nextLabels_.insert(text, label);
}

void DayChart::DrawLabel(QPainter& painter, const QRectF& area, Qt::Alignment alignment,
                         const QString& text) {
  const QStaticText& label = Label(text);
  const QSizeF size = label.size();
  double x = area.left(), y = area.top();
  // Without a horizontal or vertical flag the label sits at the area's left or top edge.
  if (alignment & Qt::AlignRight)
    x = area.right() - size.width();
  else if (alignment & Qt::AlignHCenter)
    x = area.center().x() - size.width() / 2;
  if (alignment & Qt::AlignBottom)
    y = area.bottom() - size.height();
  else if (alignment & Qt::AlignVCenter)
    y = area.center().y() - size.height() / 2;
  painter.drawStaticText(QPointF(x, y), label);
}

void DayChart::PaintAxes(QPainter& painter, const Frame& frame) {
  const QFontMetrics metrics(font());
  painter.setPen(kGrid);
  painter.drawRect(frame.price);
  painter.drawRect(frame.volume);
  // Hours: 10:30, 11:30 | 13:00, 14:00.
  for (int point : {60, 120, 180}) {
    const double x = frame.axis.XOfPoint(point);
    painter.drawLine(QPointF(x, frame.price.top()), QPointF(x, frame.price.bottom()));
    painter.drawLine(QPointF(x, frame.volume.top()), QPointF(x, frame.volume.bottom()));
  }
  const double step = NiceStep(frame.range.high - frame.range.low, 6);
  for (double price : AxisTicks(frame.range.low, frame.range.high, step, previousClose_)) {
    const double y = frame.prices.YOf(price);
    painter.setPen(kGrid);
    painter.drawLine(QPointF(frame.price.left(), y), QPointF(frame.price.right(), y));
    // A tick at the previous close, within 1e-9, or any tick when there is no previous close,
    // stays grey; above it takes the rising colour and below it the falling colour.
    const QColor colour = previousClose_ <= 0 || std::abs(price - previousClose_) < 1e-9
                              ? kAxisText
                              : (price > previousClose_ ? Up() : Down());
    painter.setPen(colour);
    const QRectF left(0, y - metrics.height() / 2.0, kLeft - 4, metrics.height());
    DrawLabel(painter, left, Qt::AlignRight | Qt::AlignVCenter, Price(price, decimals_));
    // The percent labels on the right need a previous close to measure from, so they are left out
    // without one.
    if (previousClose_ > 0) {
      const QRectF right(frame.price.right() + 4, y - metrics.height() / 2.0, kRight - 4,
                         metrics.height());
      DrawLabel(painter, right, Qt::AlignLeft | Qt::AlignVCenter,
                Percent(PercentOf(price, previousClose_)));
    }
  }
  if (previousClose_ > 0) {
    QPen dashed(kAxisText, 1, Qt::DashLine);
    painter.setPen(dashed);
    const double y = frame.prices.YOf(previousClose_);
    painter.drawLine(QPointF(frame.price.left(), y), QPointF(frame.price.right(), y));
  }
  painter.setPen(kAxisText);
  // This undoes the 10% headroom added in Layout, so the top label shows the largest bar: 5500 /
  // 1.1 = 5000 lots.
  const double lotsTop = frame.lots.high / 1.1;
  DrawLabel(painter, QRectF(0, frame.volume.top(), kLeft - 4, metrics.height()),
            Qt::AlignRight | Qt::AlignTop, QString::number(std::llround(lotsTop)));
  DrawLabel(painter,
            QRectF(0, frame.volume.bottom() - metrics.height(), kLeft - 4, metrics.height()),
            Qt::AlignRight | Qt::AlignBottom, QStringLiteral("手"));
  // Point 120 is both the morning close and the afternoon open, so the lunch break takes up no
  // width.
  const std::pair<int, QString> clocks[] = {{0, QStringLiteral("09:30")},
                                            {60, QStringLiteral("10:30")},
                                            {120, QStringLiteral("11:30/13:00")},
                                            {180, QStringLiteral("14:00")},
                                            {240, QStringLiteral("15:00")}};
  for (const auto& [point, text] : clocks) {
    const QStaticText& label = Label(text);
    const double width = label.size().width();
    double x = frame.axis.XOfPoint(point) - width / 2;
    // The clamp keeps the first and last labels, 09:30 and 15:00, within the chart's width instead
    // of centring them past its edges.
    x = std::clamp(x, frame.price.left(), frame.price.right() - width);
    painter.drawStaticText(QPointF(x, frame.volume.bottom() + 3), label);
  }
}

void DayChart::PaintLines(QPainter& painter, const Frame& frame) {
  // The polygons are members so that their storage is reused from one redraw to the next.
  priceLine_.clear();
  averageLine_.clear();
  for (const DayPoint& point : DayLine(bars_)) {
    const double x = frame.axis.XOfPoint(point.point);
    priceLine_.append(QPointF(x, frame.prices.YOf(point.price)));
    averageLine_.append(QPointF(x, frame.prices.YOf(point.average)));
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kAverageLine, 1.2));
  DrawPolyline(painter, averageLine_);
  painter.setPen(QPen(kPriceLine, 1.4));
  DrawPolyline(painter, priceLine_);
}

void DayChart::PaintVolume(QPainter& painter, const Frame& frame) const {
  // Each bar is 70% of a slot's width, but never narrower than one pixel.
  const double slotWidth = frame.axis.width / kSessionMinutes;
  const double barWidth = std::max(1.0, slotWidth * 0.7);
  // The first bar is compared with the previous close, or with its own open when there is none;
  // each later bar is compared with the close of the bar before it. An unchanged close counts as
  // rising.
  double previous = previousClose_ > 0 ? previousClose_ : bars_.front().open;
  for (const MinuteBar& bar : bars_) {
    // slot + 0.5 centres the bar within its minute.
    const double x = frame.axis.XOfPoint(bar.slot + 0.5) - barWidth / 2;
    const double top = frame.lots.YOf(bar.Lots());
    painter.fillRect(QRectF(x, top, barWidth, frame.volume.bottom() - top),
                     bar.close >= previous ? Up() : Down());
    previous = bar.close;
  }
}

void DayChart::PaintCrosshair(QPainter& painter, const Frame& frame) const {
  // The index is checked again because the bars may have changed since the mouse last moved.
  if (!crosshair_ || *crosshair_ >= static_cast<int>(bars_.size())) return;
  const MinuteBar& bar = bars_[*crosshair_];
  // The vertical line stands at the end of the bar's minute.
  const double x = frame.axis.XOfPoint(bar.slot + 1);
  const double y = frame.prices.YOf(bar.close);
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1, Qt::DotLine));
  painter.drawLine(QPointF(x, frame.price.top()), QPointF(x, frame.volume.bottom()));
  painter.drawLine(QPointF(frame.price.left(), y), QPointF(frame.price.right(), y));
  QString text = QStringLiteral("%1  价 %2")
                     .arg(QString::fromStdString(SlotClock(bar.slot)), Price(bar.close, decimals_));
  if (previousClose_ > 0)
    text += QStringLiteral("  %1").arg(Percent(PercentOf(bar.close, previousClose_)));
  text += QStringLiteral("  量 %1手  均 %2").arg(std::llround(bar.Lots())).arg(Price(bar.average, decimals_));
  const QFontMetrics metrics(font());
  QRectF box(frame.price.left() + 4, frame.price.top() + 4, metrics.horizontalAdvance(text) + 12,
             metrics.height() + 6);
  // Over the line near the left edge the box moves to the right, below the title.
  if (x < box.right() + 8) {
    box.moveRight(frame.price.right() - 4);
    box.moveTop(TitleArea(frame.price).top() + metrics.height() + 4);
  }
  // Antialiasing is turned off here so the box's axis-aligned edges stay sharp.
  painter.setRenderHint(QPainter::Antialiasing, false);
  // An alpha of 230 lets the lines under the box show faintly.
  painter.fillRect(box, QColor(255, 255, 255, 230));
  painter.setPen(kAxisText);
  painter.drawRect(box);
  painter.drawText(box, Qt::AlignCenter, text);
}

void DayChart::mouseMoveEvent(QMouseEvent* event) {
  if (bars_.empty()) return;
  const Frame frame = Layout();
  const int slot = frame.axis.SlotAtX(event->position().x());
  // The slot holds a bar when the day has reached it; beyond the last bar the crosshair stays on
  // it.
  const int index = std::clamp(slot - bars_.front().slot, 0, static_cast<int>(bars_.size()) - 1);
  // The widget repaints only when the crosshair moves to a different bar; the cached chart makes
  // that repaint cheap.
  if (crosshair_ != index) {
    crosshair_ = index;
    update();
  }
}

// The crosshair disappears when the pointer leaves the chart.
void DayChart::leaveEvent(QEvent*) {
  crosshair_.reset();
  update();
}

}  // namespace tenlevel
