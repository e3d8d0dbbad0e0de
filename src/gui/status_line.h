#pragma once
// The status strip: one line with the last query of each view (when it ran, how long it took, or
// how it failed, in words) and the views still waiting for their reply, with the seconds so far.
// A failure without a reply names the service URL (without any user name, password or query),
// never the key. The line elides what does not fit; its tooltip and accessible text hold it all.

#include <QLabel>
#include <QTimer>
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "queries/service_log.h"

namespace tenlevel {

class StatusLine : public QLabel {
 public:
  // GUI thread. Feed it with Show.
  StatusLine(QWidget* parent, std::string serviceUrl);

  // Records a query start or end of its view and redraws. GUI thread.
  void Show(const QueryReport& report);
  // Shows the watchlist's last refresh ("自选 09:31:05 用时35毫秒", or its failure in words after
  // its views' entries; an empty text removes it. GUI thread.
  void ShowWatchlist(const QString& text, bool failed);
  // Shows the recorder's state ("录制中 120 笔", or its failure in words) after the watchlist's;
  // an empty text removes it. GUI thread.
  void ShowRecording(const QString& text, bool failed);

  // A query that has run this long shows as waiting.
  static constexpr std::chrono::milliseconds kWaitingAfter{300};

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Segment {
    QString text;
    QColor colour;
  };
  void Redraw();

  std::string serviceUrl_;
  std::array<std::optional<QueryReport>, static_cast<size_t>(View::kCount)> last_{};
  std::array<std::optional<QueryReport>, static_cast<size_t>(View::kCount)> running_{};
  std::array<std::chrono::steady_clock::time_point, static_cast<size_t>(View::kCount)> since_{};
  std::vector<Segment> segments_;
  std::optional<Segment> watchlist_;
  std::optional<Segment> recording_;
  QTimer ticker_;
};

}  // namespace tenlevel
