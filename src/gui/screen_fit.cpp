#include "gui/screen_fit.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "view/window_fit.h"

namespace tenlevel {
namespace {

ScreenRect ToScreenRect(const QRect& rect) {
  return ScreenRect{rect.x(), rect.y(), rect.width(), rect.height()};
}

// The room the window's frame (title bar, borders) takes around its client area; none before the
// window manager has framed it.
QMargins FrameOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect inside = window->geometry();
  return QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                  frame.right() - inside.right(), frame.bottom() - inside.bottom());
}

// The client geometry whose frame (with the frame margins of `window`) is `frame`, fitted.
QRect FittedGeometry(const QWidget* window, const QRect& client) {
  const QMargins margins = FrameOf(window);
  const ScreenRect fitted =
      FitInside(ToScreenRect(client.marginsAdded(margins)), ToScreenRect(AvailableArea(window)));
  return QRect(fitted.left, fitted.top, fitted.width, fitted.height).marginsRemoved(margins);
}

}  // namespace

QRect AvailableArea(const QWidget* window) {
  QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center());
  if (screen == nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : window->frameGeometry();
}

bool FitsOnScreen(const QWidget* window) {
  if (window->isMaximized() || window->isFullScreen()) return true;
  return AvailableArea(window).contains(window->frameGeometry());
}

void FitOnScreen(QWidget* window) {
  const Qt::WindowStates states = window->windowState();
  if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    // The geometry a restore brings back is only known through the normal state.
    if (window->isVisible() ||
        FittedGeometry(window, window->normalGeometry()) == window->normalGeometry()) {
      return;
    }
    window->setWindowState(states & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    window->setGeometry(FittedGeometry(window, window->normalGeometry()));
    window->setWindowState(states);
    return;
  }
  const QRect fitted = FittedGeometry(window, window->geometry());
  if (fitted == window->geometry()) return;
  window->resize(fitted.size());
  window->move(fitted.topLeft() - QPoint(FrameOf(window).left(), FrameOf(window).top()));
}

DockRoom::DockRoom(QMainWindow* window, int formWidth, std::vector<Dock> docks)
    : QObject(window), window_(window), formWidth_(formWidth), docks_(std::move(docks)) {
  for (const Dock& entry : docks_) {
    if (!entry.dock->isHidden() && !entry.dock->isFloating()) shown_.push_back(entry.dock);
    connect(entry.dock->toggleViewAction(), &QAction::toggled, this, [this] { Refit(); });
    connect(entry.dock, &QDockWidget::topLevelChanged, this, [this] { Refit(); });
  }
  window_->installEventFilter(this);
}

bool DockRoom::Free() const { return !window_->isMaximized() && !window_->isFullScreen(); }

void DockRoom::Refit() {
  // A dock's toggle comes before the dock is shown or laid out: the plan waits for that.
  if (refitQueued_) return;
  refitQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    refitQueued_ = false;
    std::vector<QDockWidget*> shown;
    std::vector<int> preferred;
    for (const Dock& entry : docks_) {
      if (entry.dock->isHidden() || entry.dock->isFloating()) continue;
      shown.push_back(entry.dock);
      preferred.push_back(entry.preferredWidth());
    }
    if (shown == shown_) return;
    const int separator =
        window_->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, window_);
    if (!before_.isValid() && !shown_.empty() && Free()) {
      // Docks the last run left open: without them the window is narrower by their area.
      QRect area;
      for (QDockWidget* dock : shown_) area |= dock->geometry();
      before_ = window_->geometry();
      before_.setWidth(std::max(formWidth_, before_.width() - area.width() - separator));
    }
    const bool opening = shown_.empty();
    shown_ = shown;
    if (opening && Free()) before_ = window_->geometry();
    const QMargins frame = FrameOf(window_);
    const int room =
        Free() ? AvailableArea(window_).width() - frame.left() - frame.right() : window_->width();
    const int baseWidth = before_.isValid() ? before_.width() : window_->width();
    const int baseHeight = window_->height() - grownBy_;
    if (shown.empty()) {
      // Closed: the room goes back, and the window to where it stood.
      if (Free() && before_.isValid()) {
        window_->resize(std::min(before_.width(), room), baseHeight);
        window_->move(before_.left() - frame.left(), window_->y());
        FitOnScreen(window_);
      }
      before_ = QRect();
      grownBy_ = 0;
      return;
    }
    const DockPlan plan = PlanDocks(baseWidth, formWidth_, preferred, room, separator);
    // Only docks in one area are arranged: one the user moved elsewhere stays where it is.
    const bool oneArea = std::all_of(shown.begin(), shown.end(), [&](QDockWidget* dock) {
      return window_->dockWidgetArea(dock) == window_->dockWidgetArea(shown.front());
    });
    if (oneArea && shown.size() > 1) {
      const QList<QDockWidget*> tabbed = window_->tabifiedDockWidgets(shown.front());
      for (size_t i = 1; i < shown.size(); ++i) {
        if (plan.tabbed && !tabbed.contains(shown[i])) {
          window_->tabifyDockWidget(shown.front(), shown[i]);
        } else if (!plan.tabbed) {
          window_->splitDockWidget(shown[i - 1], shown[i], Qt::Horizontal);
        }
      }
      if (plan.tabbed) shown.back()->raise();  // the dock just opened shows
    }
    sizing_ = plan.tabbed ? std::vector<QDockWidget*>{shown.front()} : shown;
    widths_.clear();
    for (size_t i = 0; i < sizing_.size(); ++i)
      widths_.push_back(plan.tabbed ? plan.dockWidth : preferred[i]);
    SizeDocks();
    // A form narrower than its controls scrolls sideways; the window grows by the scroll bar
    // beneath it where the screen has the room, so that no row of the form goes out of view.
    const bool squeezed = plan.windowWidth - plan.dockWidth - separator < formWidth_;
    const int scrollBar = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int roomHeight = AvailableArea(window_).height() - frame.top() - frame.bottom();
    const int height =
        std::min(baseHeight + (squeezed ? scrollBar : 0), std::max(baseHeight, roomHeight));
    if (Free() && window_->size() != QSize(plan.windowWidth, height)) {
      grownBy_ = height - baseHeight;
      window_->resize(plan.windowWidth, height);
      FitOnScreen(window_);
    } else {
      sizing_.clear();
    }
  });
}

void DockRoom::SizeDocks() {
  if (sizing_.empty()) return;
  window_->resizeDocks(QList<QDockWidget*>(sizing_.begin(), sizing_.end()),
                       QList<int>(widths_.begin(), widths_.end()), Qt::Horizontal);
}

bool DockRoom::eventFilter(QObject* watched, QEvent* event) {
  // A window manager resizes the window some time after it was asked to: the docks take their
  // widths again once the window has its size. The first resize after a plan ends its sizing.
  if (watched == window_ && event->type() == QEvent::Resize && !sizing_.empty()) {
    QTimer::singleShot(0, this, [this] {
      SizeDocks();
      sizing_.clear();
    });
  }
  return false;
}

}  // namespace tenlevel
