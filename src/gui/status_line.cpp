#include "gui/status_line.h"

#include <QPainter>

#include "gui/control_factory.h"

namespace tenlevel {
namespace {

const QColor kPlain(0x50, 0x50, 0x50);
const QColor kFailed(0xC0, 0x00, 0x00);
const QColor kWaiting(0x1F, 0x5F, 0xA8);
const QString kGap = QStringLiteral("   ");

}  // namespace

StatusLine::StatusLine(QWidget* parent, std::string serviceUrl)
    : QLabel(parent), serviceUrl_(std::move(serviceUrl)) {
  setObjectName(QStringLiteral("statusLine"));
  setTextFormat(Qt::PlainText);
  setAccessibleName(QStringLiteral("状态"));
  ticker_.setInterval(250);
  connect(&ticker_, &QTimer::timeout, this, &StatusLine::Redraw);
  Redraw();
}

void StatusLine::Show(const QueryReport& report) {
  const auto slot = static_cast<size_t>(report.view);
  if (report.end == QueryEnd::kRunning) {
    running_[slot] = report;
    since_[slot] = std::chrono::steady_clock::now();
  } else if (report.end != QueryEnd::kSuperseded) {
    // An older query ending late does not end the waiting of a newer one.
    if (running_[slot] && running_[slot]->display <= report.display) running_[slot].reset();
    if (!last_[slot] || last_[slot]->display <= report.display) last_[slot] = report;
  }
  Redraw();
}

void StatusLine::ShowWatchlist(const QString& text, bool failed) {
  if (text.isEmpty())
    watchlist_.reset();
  else
    watchlist_ = Segment{text, failed ? kFailed : kPlain};
  Redraw();
}

void StatusLine::ShowRecording(const QString& text, bool failed) {
  if (text.isEmpty())
    recording_.reset();
  else
    recording_ = Segment{text, failed ? kFailed : kPlain};
  Redraw();
}

void StatusLine::Redraw() {
  const auto now = std::chrono::steady_clock::now();
  const auto wallNow = std::chrono::system_clock::now();
  segments_.clear();
  // The watchlist's and the recorder's states first: they run on until turned off, and the end of
  // a line too long for the window is elided.
  if (watchlist_) segments_.push_back(*watchlist_);
  if (recording_) segments_.push_back(*recording_);
  bool waiting = false, unreachable = false;
  for (size_t slot = 0; slot < last_.size(); ++slot) {
    if (running_[slot]) {
      waiting = true;
      if (now - since_[slot] >= kWaitingAfter) {
        segments_.push_back({FromGbk(QueryStatusText(*running_[slot], wallNow)), kWaiting});
        continue;
      }
    }
    if (!last_[slot]) continue;
    const QueryReport& report = *last_[slot];
    segments_.push_back({FromGbk(QueryStatusText(report, wallNow)),
                         report.end == QueryEnd::kShown ? kPlain : kFailed});
    unreachable = unreachable || (report.Failed() && report.status == 0);
  }
  if (unreachable) {
    segments_.push_back(
        {QStringLiteral("服务：") + FromGbk(ShownServiceUrl(serviceUrl_)), kFailed});
  }
  if (segments_.empty()) segments_.push_back({QStringLiteral("就绪"), kPlain});
  if (waiting && !ticker_.isActive()) ticker_.start();
  if (!waiting) ticker_.stop();

  QStringList texts;
  for (const Segment& segment : segments_) texts << segment.text;
  // The label's own text is what screen readers read; painting below draws it in colours.
  setText(texts.join(kGap));
  setToolTip(texts.join(QChar('\n')));
  update();
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  const QRect area = contentsRect();
  int x = area.left();
  const int baseline = area.top() + (area.height() + metrics.ascent() - metrics.descent()) / 2;
  for (size_t i = 0; i < segments_.size(); ++i) {
    QString text = (i > 0 ? kGap : QString()) + segments_[i].text;
    const int room = area.right() + 1 - x;
    // What does not fit is elided, so nothing is cut off mid-glyph or runs under a neighbour.
    const bool fits = metrics.horizontalAdvance(text) <= room;
    if (!fits) text = metrics.elidedText(text, Qt::ElideRight, room);
    painter.setPen(segments_[i].colour);
    painter.drawText(x, baseline, text);
    if (!fits) break;
    x += metrics.horizontalAdvance(text);
  }
}

}  // namespace tenlevel
