#pragma once
// Keeps the window on its screen. The window never opens larger than the screen's free area or
// past its edge, whatever geometry the last run left; the docks beside the form take the room
// the screen leaves (side by side where they fit, else as tabs of one place), the window grows
// for them as far as the screen allows and shrinks back to its earlier width when they close.
// The form itself scrolls where the window is smaller than it (see MainWindow).

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <vector>

class QDockWidget;

namespace tenlevel {

// The free area (without panels) of the screen `window` stands on; the primary screen's when it
// stands on none. GUI thread.
QRect AvailableArea(const QWidget* window);

// True when the frame of `window` lies inside AvailableArea (a maximised or full-screen window
// always does). GUI thread.
bool FitsOnScreen(const QWidget* window);

// Shrinks and moves `window` so that its frame lies inside AvailableArea. A maximised or
// full-screen window is left as it is, but the geometry it comes back to is fitted the same way.
// GUI thread; also before the window is first shown.
void FitOnScreen(QWidget* window);

class DockRoom : public QObject {
 public:
  struct Dock {
    QDockWidget* dock;
    std::function<int()> preferredWidth;  // the width it asks for, including its own margins
  };

  // Looks after `docks` of `window`, whose form needs `formWidth`, from now on: each time a dock
  // is shown or hidden, docked or floated. Docks shown already (a restored layout) count as
  // opened: closing them gives their area back. Owned by the window. GUI thread.
  DockRoom(QMainWindow* window, int formWidth, std::vector<Dock> docks);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Plans the window and the docks for the docks shown now, once the change has settled.
  void Refit();
  // Gives the docks their widths once the window has its new size.
  void SizeDocks();
  bool Free() const;  // the window may change its size (neither maximised nor full screen)

  QMainWindow* window_;
  int formWidth_;
  std::vector<Dock> docks_;
  std::vector<QDockWidget*> shown_;   // docked and shown, as of the last Refit
  QRect before_;                      // the window's geometry before the first dock opened
  int grownBy_ = 0;                   // the height added for the form's sideways scroll bar
  std::vector<QDockWidget*> sizing_;  // docks waiting for SizeDocks, and their widths
  std::vector<int> widths_;
  bool refitQueued_ = false;
};

}  // namespace tenlevel
