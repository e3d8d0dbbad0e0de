#pragma once
// The charts take the keyboard focus like any control (click or Tab) and show it with a frame
// around the chart; a picture of a chart never carries that frame, nor what the mouse hovers over.

#include <QPixmap>

class QPainter;
class QWidget;

namespace tenlevel {

// Lets `chart` take the focus by Tab and by click. GUI thread.
void MakeFocusable(QWidget* chart);

// Draws the focus frame along the edge of `chart` while it has the focus; call last in its
// paintEvent, with the painter on the chart. GUI thread.
void PaintFocusFrame(const QWidget* chart, QPainter& painter);

// The chart as it paints, without the focus frame and without what the pointer shows (see
// TakingPicture). GUI thread.
QPixmap ChartPicture(QWidget* chart);

// True while ChartPicture paints `chart`: its paint leaves out the focus frame and anything that
// follows the pointer (a crosshair and its box). GUI thread.
bool TakingPicture(const QWidget* chart);

}  // namespace tenlevel
