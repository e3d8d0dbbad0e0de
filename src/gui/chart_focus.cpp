/*
 * Makes a chart take the focus by Tab and click, and installs an event filter that repaints it
 * whenever it gains or loses the focus, so the frame drawn in its paint appears and vanishes.
 * Taking a picture sets a dynamic property on the chart for the length of grab(). Paint code that
 * asks TakingPicture during that grab leaves out the focus frame and anything that follows the
 * pointer.
 */
#include "gui/chart_focus.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace tenlevel {
namespace {

constexpr char kPicture[] = "tenlevelPicture";  // set while a picture is taken

// Repaints a chart when it takes or loses the focus, so that the frame follows.
class FocusRepaint : public QObject {
 public:
  // The filter is a child of the chart, so it is deleted together with the chart.
  explicit FocusRepaint(QWidget* chart) : QObject(chart) { chart->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
      static_cast<QWidget*>(watched)->update();
    // Returning false lets the chart still receive and handle its own focus events.
    return false;
  }
};

}  // namespace

void MakeFocusable(QWidget* chart) {
  chart->setFocusPolicy(Qt::StrongFocus);
  new FocusRepaint(chart);
}

void PaintFocusFrame(const QWidget* chart, QPainter& painter) {
  if (!chart->hasFocus() || TakingPicture(chart)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(chart->palette().color(QPalette::Highlight), 2);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(chart->rect()).adjusted(1, 1, -1, -1));
  painter.restore();
}

QPixmap ChartPicture(QWidget* chart) {
  // grab() paints the widget at once, so the property is true only for that paint and is cleared
  // before returning.
  chart->setProperty(kPicture, true);
  QPixmap picture = chart->grab();
  chart->setProperty(kPicture, false);
  return picture;
}

bool TakingPicture(const QWidget* chart) { return chart->property(kPicture).toBool(); }

}  // namespace tenlevel
