#include "gui/status_line.h"

#include "gui/control_factory.h"

namespace tenlevel {

StatusLine::StatusLine(QWidget* parent, std::string serviceUrl)
    : QLabel(parent), serviceUrl_(std::move(serviceUrl)) {
  setObjectName(QStringLiteral("statusLine"));
  setTextFormat(Qt::RichText);
  setStyleSheet(QStringLiteral("QLabel { color: #505050; }"));
  setText(QStringLiteral("就绪"));
  // Reports come from worker threads; the observer is removed (and any running call has
  // returned) before this object dies, and posts to a dead object are dropped.
  SetServiceCallObserver([this](const ServiceCall& call) {
    QMetaObject::invokeMethod(
        this, [this, call] { Show(call); }, Qt::QueuedConnection);
  });
}

StatusLine::~StatusLine() { SetServiceCallObserver({}); }

void StatusLine::Show(const ServiceCall& call) {
  last_[static_cast<size_t>(call.view)] = call;
  QStringList entries, plain;
  bool failed = false;
  for (const auto& entry : last_) {
    if (!entry) continue;
    QString text = FromGbk(ServiceCallText(*entry));
    plain << text;
    failed = failed || entry->failed;
    entries
        << (entry->failed
                ? QStringLiteral("<span style='color:#c00000'>%1</span>").arg(text.toHtmlEscaped())
                : text.toHtmlEscaped());
  }
  if (failed) {
    QString note = FromGbk(FailureNote(serviceUrl_));
    plain << note;
    entries << QStringLiteral("<span style='color:#c00000'>%1</span>").arg(note.toHtmlEscaped());
  }
  setText(entries.join(QStringLiteral("&nbsp;&nbsp;&nbsp;")));
  setToolTip(plain.join(QChar('\n')));
}

}  // namespace tenlevel
