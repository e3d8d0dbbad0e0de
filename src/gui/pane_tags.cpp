#include "gui/pane_tags.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <algorithm>

#include "gui/control_factory.h"
#include "gui/qt_window_ops.h"
#include "gui/status_line.h"
#include "text/gbk.h"

namespace tenlevel {
namespace {

constexpr int kTagPixels = 11;
constexpr int kTagHeight = 14;
// A translucent layer of the window's colour over a widget: what lies under it reads as faded,
// and it lets every mouse event through, so the pane can still be scrolled and selected.
class Veil : public QWidget {
 public:
  explicit Veil(QWidget* covered) : QWidget(covered) {
    setObjectName(QStringLiteral("staleVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    covered->installEventFilter(this);
    setGeometry(covered->rect());
    hide();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor(0xEE, 0xF1, 0xF5, 150));
  }
};

struct PaneSpec {
  View view;
  Control frame;  // the group box whose title row (or bottom edge) carries the tag
  bool onBottomEdge;
  std::vector<Control> data;
};

const std::vector<PaneSpec>& Panes() {
  static const std::vector<PaneSpec> panes = {
      {View::kBigOrders, Control::分组框6, false, {Control::超级列表框_大单}},
      {View::kTenLevels, Control::分组框2, false, {Control::超级编辑框_十档数据}},
      {View::kTicks, Control::分组框5, true, {Control::超级列表框_逐笔}},
      {View::kTickPage, Control::分组框7, true, {Control::超级列表框_逐笔1, Control::总页数}},
      {View::kOrderQueue,
       Control::分组框3,
       false,
       {Control::标签_卖一, Control::超级编辑框_卖一五十, Control::标签_买一,
        Control::超级编辑框_买一五十}},
  };
  return panes;
}

const PaneSpec& SpecOf(View view) {
  for (const PaneSpec& pane : Panes()) {
    if (pane.view == view) return pane;
  }
  return Panes().front();
}

// Where a group box's title ends, in its own coordinates (0 when it has none).
int TitleRight(QGroupBox* box) {
  if (box->title().isEmpty()) return 0;
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  return box->style()
      ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box)
      .right();
}

}  // namespace

PaneTags::PaneTags(QWidget* window, QtWindowOps& ops) : QObject(window), ops_(ops) {
  setObjectName(QStringLiteral("paneTags"));
  for (const PaneSpec& pane : Panes()) {
    auto* frame = ops.Widget(pane.frame);
    // A tag on a bottom edge belongs to the frame's parent (the tab control), since the edge
    // runs past the frame's own area; it follows the frame's page.
    QWidget* parent = pane.onBottomEdge ? frame->parentWidget() : frame;
    auto* tag = new QLabel(parent);
    tag->setObjectName(QStringLiteral("paneTag"));
    tag->setAutoFillBackground(true);
    QFont font = tag->font();
    font.setPixelSize(kTagPixels);
    tag->setFont(font);
    tag->setContentsMargins(3, 0, 3, 0);
    tag->hide();
    tags_[static_cast<size_t>(pane.view)] = tag;
    frame->installEventFilter(this);  // the tag follows its frame when the window grows
    for (Control c : pane.data)
      veils_[static_cast<size_t>(pane.view)].push_back(new Veil(ops.Widget(c)));
  }
  auto* tabs = qobject_cast<QTabWidget*>(ops.Widget(Control::选择夹1));
  connect(tabs, &QTabWidget::currentChanged, this, &PaneTags::Redraw);
  auto* code = qobject_cast<QLineEdit*>(ops.Widget(Control::编辑框2));
  auto typed = [this, code] {
    QByteArray utf8 = code->text().toUtf8();
    states_.CodeTyped(Utf8ToGbk(std::string_view(utf8.constData(), utf8.size())));
    Redraw();
  };
  connect(code, &QLineEdit::textChanged, this, typed);
  typed();
  ops.SetProgressObserver([this](Control list, std::optional<QtWindowOps::FillProgress> progress) {
    Progress(list,
             progress ? std::optional(std::pair(progress->done, progress->total)) : std::nullopt);
  });
  ticker_.setInterval(100);
  connect(&ticker_, &QTimer::timeout, this, &PaneTags::Redraw);
}

bool PaneTags::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
    for (const PaneSpec& pane : Panes()) {
      if (ops_.Widget(pane.frame) == watched) Place(pane.view);
    }
  }
  return false;
}

void PaneTags::Show(const QueryReport& report) {
  states_.Report(report, std::chrono::steady_clock::now());
  // A new query's fill reports its own progress; what an earlier one left says nothing now.
  if (report.end == QueryEnd::kRunning) progress_[static_cast<size_t>(report.view)].reset();
  Redraw();
}

void PaneTags::Progress(Control list, std::optional<std::pair<int, int>> progress) {
  for (const PaneSpec& pane : Panes()) {
    if (std::find(pane.data.begin(), pane.data.end(), list) == pane.data.end()) continue;
    progress_[static_cast<size_t>(pane.view)] = progress;
    Redraw();
    return;
  }
}

bool PaneTags::Dimmed(View view) const {
  const auto& veils = veils_[static_cast<size_t>(view)];
  return !veils.empty() && !veils.front()->isHidden();
}

void PaneTags::Redraw() {
  const auto now = std::chrono::steady_clock::now();
  bool waitingSoon = false;
  for (const PaneSpec& pane : Panes()) {
    const size_t slot = static_cast<size_t>(pane.view);
    PaneTag state = states_.Tag(pane.view);
    QString text = FromGbk(state.text);
    QString colour = QStringLiteral("#606060");
    const auto& progress = progress_[slot];
    if (state.waitingSince && progress) {
      text += (text.isEmpty() ? QString() : QStringLiteral(" · ")) +
              QStringLiteral("查询中 %1/%2").arg(progress->first).arg(progress->second);
      colour = QStringLiteral("#1F5FA8");
    } else if (state.waitingSince) {
      if (now - *state.waitingSince >= StatusLine::kWaitingAfter) {
        text += (text.isEmpty() ? QString() : QStringLiteral(" · ")) + QStringLiteral("查询中…");
        colour = QStringLiteral("#1F5FA8");
      } else {
        waitingSoon = true;
      }
    } else if (state.failed) {
      text += state.cancelled ? QStringLiteral(" · 已取消") : QStringLiteral(" · 失败");
      colour = QStringLiteral("#C00000");
    } else if (state.stale) {
      colour = QStringLiteral("#A05A00");
    }
    QLabel* tag = tags_[slot];
    texts_[slot] = text;
    // Restyling costs a polish of the label; a fill's progress redraws often in the same colour.
    const QString sheet = QStringLiteral("QLabel { color: %1; }").arg(colour);
    if (tag->styleSheet() != sheet) tag->setStyleSheet(sheet);
    tag->setToolTip(FromGbk(state.details));
    tag->setAccessibleDescription(FromGbk(state.details));
    Place(pane.view);

    for (QWidget* veil : veils_[slot]) {
      veil->setVisible(state.stale);
      if (state.stale) veil->raise();
    }
  }
  if (waitingSoon || std::any_of(Panes().begin(), Panes().end(), [this](const PaneSpec& pane) {
        return states_.Tag(pane.view).waitingSince.has_value();
      })) {
    if (!ticker_.isActive()) ticker_.start();
  } else {
    ticker_.stop();
  }
}

void PaneTags::Place(View view) {
  const PaneSpec& pane = SpecOf(view);
  QLabel* tag = tags_[static_cast<size_t>(view)];
  auto* frame = qobject_cast<QGroupBox*>(ops_.Widget(pane.frame));
  const QString full = texts_[static_cast<size_t>(view)];
  if (full.isEmpty() || !frame->isVisibleTo(frame->window())) {
    tag->hide();
    return;
  }
  const QFontMetrics metrics(tag->font());
  const int margin = 8;
  int room = pane.onBottomEdge ? frame->width() - 2 * margin
                               : frame->width() - margin - (TitleRight(frame) + 1 + margin);
  // What does not fit is left out rather than cut: first the name, then the state (which the
  // tag's colour, its tooltip and the dimmed pane still show); the code always shows whole.
  const int stateAt = full.indexOf(QStringLiteral(" · "));
  const QString state = stateAt < 0 ? QString() : full.mid(stateAt);
  const QString code = full.section(QChar(' '), 0, 0);
  QString text = full;
  for (const QString& candidate : {full, code + state, code}) {
    text = candidate;
    if (metrics.horizontalAdvance(text) + 6 <= room) break;
  }
  tag->setText(text);
  const int width = std::min(room, metrics.horizontalAdvance(text) + 6);
  if (pane.onBottomEdge) {
    // Centred on the frame's bottom line, between the list above and the page's edge below.
    const QRect area = frame->geometry();
    tag->setGeometry(area.right() - margin - width, area.bottom() - kTagHeight / 2, width,
                     kTagHeight);
  } else {
    const int titleHeight = std::max(kTagHeight, QFontMetrics(frame->font()).height());
    tag->setGeometry(frame->width() - margin - width, 0, width, titleHeight);
  }
  tag->show();
  tag->raise();
}

}  // namespace tenlevel
