#pragma once
// The chart pane: a dock beside the form, shown and hidden with F10, with the day chart (分时图)
// and the depth chart (深度图) as two tabs. It follows the code of the form's queries: the day
// chart fetches the code's trades from every page of the paged tick query (later refreshes fetch
// only what can have changed) at the window's 自动刷新 interval, and the depth chart draws every
// ten-level book the form shows. A context menu (also the Menu key or Shift+F10 on the focused
// chart) saves the chart in view as a PNG file.

#include <QDockWidget>
#include <QTimer>
#include <chrono>
#include <memory>

#include "settings/settings.h"
#include "queries/service_log.h"

class QMainWindow;
class QTabWidget;

namespace tenlevel {

class DayChart;
class DepthChart;
class DayTrades;
class QtWindowOps;
struct DayFetchResult;

class ChartDock : public QDockWidget {
 public:
  // Docks itself on the right of `window`, hidden until shown. GUI thread.
  ChartDock(QMainWindow* window, QtWindowOps& ops, const Settings& settings);
  ~ChartDock() override;

  DayChart* Day() const { return day_; }
  DepthChart* Depth() const { return depth_; }
  QTabWidget* Tabs() const { return tabs_; }
  // The code the day chart shows or is fetching (GBK); "" before the first.
  const std::string& Code() const { return code_; }
  bool Fetching() const { return running_; }

  // The width the pane asks for beside the form (its own margins included once it is shown).
  int PreferredWidth() const;
  // A query of the form started or ended (see QueryFeed). GUI thread.
  void Show(const QueryReport& report);
  // The 自动刷新 interval (0: only when the code changes).
  void SetInterval(std::chrono::milliseconds interval);
  // Fetches the day of `code` (GBK) now, or as soon as the running fetch ends.
  void Follow(const std::string& code);
  void SetRedMeansDown(bool swapped);
  // Saves the chart in view to `path` as PNG; false when it could not be written.
  bool SaveChartPng(const QString& path);

 private:
  void Fetch();
  void Apply(const std::string& code, DayFetchResult result, double previousClose);

  QtWindowOps& ops_;
  Settings settings_;
  QTabWidget* tabs_;
  DayChart* day_;
  DepthChart* depth_;
  QTimer timer_;
  std::chrono::milliseconds interval_{0};
  std::string code_;
  std::string wanted_;  // the code to fetch next; "" when none waits
  std::unique_ptr<DayTrades> known_;
  bool running_ = false;
};

}  // namespace tenlevel
