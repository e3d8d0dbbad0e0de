// Whether the window thread ever waits (offscreen, against an in-process simulated service on a
// loopback port the OS chooses): the largest gap between two ticks of a 10 ms timer on the window
// thread while three things run at once,
//   - a 1,000-row tick fill (per-row quote lookups included) on a worker thread,
//   - the batch test (62 workers on the built-in codes),
//   - the watchlist with 500 codes refreshing every second,
// beside the same gap with the window idle. Idle and loaded phases alternate; medians of the
// rounds. Each round also prints the longest single event the window thread handled, in the
// thread's own CPU time: a gap far longer than that is the thread waiting for a core, not working.
// Usage: responsiveness_bench [ROUNDS] [LOADED_SECONDS]

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "runtime/workers.h"
#include "batch/batch_test.h"
#include "bench_row.h"
#include "floor_requests.h"
#include "tick_sample.h"
#include "gui/main_window.h"
#include "gui/qt_window_ops.h"
#include "gui/theme.h"
#include "gui/watchlist_dock.h"
#include "gui/watchlist_model.h"
#include "queries/service_request.h"
#include "queries/ticks.h"
#include "sim/sim_server.h"

namespace tenlevel {
namespace {

constexpr const char* kKey = "bench-key";
constexpr const char* kCode = "600123";
constexpr int kTickRows = 1000;
constexpr int kWatchCodes = 500;
constexpr double kGoal = 3;

// The largest gap between two ticks of a 10 ms timer on this thread since the last Reset.
class GapProbe {
 public:
  GapProbe() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      largest_ = std::max(largest_, clock_.nsecsElapsed() / 1e6);
      clock_.restart();
    });
    clock_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(10);
  }
  void Reset() {
    largest_ = 0;
    clock_.restart();
  }
  double LargestMs() const { return largest_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  double largest_ = 0;
};

// The application, noting the thread CPU time of every event it dispatches from the event loop.
class MeteredApp : public QApplication {
 public:
  using QApplication::QApplication;
  void Reset() { longestMs_ = 0; }
  double LongestMs() const { return longestMs_; }

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0) return QApplication::notify(receiver, event);
    const double start = ThreadCpuMs();
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    longestMs_ = std::max(longestMs_, ThreadCpuMs() - start);
    return handled;
  }

 private:
  static double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  }

  int depth_ = 0;
  double longestMs_ = 0;
};

// Runs the event loop for `ms` milliseconds, or until `done` holds when given (false after 30 s).
bool RunLoop(int ms, const std::function<bool()>& done = {}) {
  QElapsedTimer clock;
  clock.start();
  while (done ? !done() : clock.elapsed() < ms) {
    if (clock.elapsed() > 30000) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// A tick reply of kTickRows records, the service's own records repeated.
std::string ThousandTicks(const Settings& settings) {
  const std::string reply = RawPost(settings.serviceUrl, ServiceBody({{"zb", kCode}}, kKey));
  return RepeatedTicks(reply, kTickRows);
}

// Starts the three loads, runs the loop for at least `seconds` and until the fill is done, then
// stops them. Returns the largest gap seen while they ran; negative when the fill failed.
double Loaded(MainWindow& window, const Settings& settings, const std::string& ticks, int seconds,
              GapProbe& probe) {
  QtWindowOps& ops = window.Ops();
  constexpr Control kList = Control::超级列表框_逐笔;
  ops.Apply([&](WindowOps& w) { w.ListClear(kList); });
  RunLoop(200);
  probe.Reset();
  std::atomic<bool> filled{false};
  std::thread fill([&] {
    const DisplayTicket ticket = ops.BeginDisplay(View::kTicks);
    std::string code = kCode;
    FillTicks(ops, ticket, kList, ticks, code, settings);
    filled = true;
  });
  window.findChild<QPushButton*>(QString::fromUtf8("按钮5"))->click();
  WatchlistDock* watchlist = window.Watchlist();
  watchlist->SetInterval(std::chrono::seconds(1));
  watchlist->RefreshNow();
  QElapsedTimer clock;
  clock.start();
  const bool done = RunLoop(0, [&] { return filled.load() && clock.elapsed() >= seconds * 1000; });
  const double gap = probe.LargestMs();
  fill.join();
  watchlist->SetInterval(std::chrono::milliseconds(0));
  StopBatch();
  RunLoop(0, [&] { return !watchlist->Refreshing(); });
  const bool complete = done && ops.Model(kList)->rowCount() == kTickRows;
  return complete ? gap : -1;
}

int Run(int argc, char** argv) {
  const int rounds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 3;
  const int seconds = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 4;
  // What the windows remember (the watchlist, the docks) goes to a folder of this run's own.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  MeteredApp app(argc, argv);
  ApplyTheme(app);
  InstallEventLoopHooks();
  SimServerOptions options;
  options.accessKey = kKey;
  SimServer sim(options);
  const int port = sim.Start("127.0.0.1", 0);
  if (port < 0) {
    std::fprintf(stderr, "responsiveness_bench: cannot start the simulated service\n");
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const Settings settings{"http://" + host + "/", kKey, host, ""};
  const std::string ticks = ThousandTicks(settings);
  MainWindow window(settings);
  WatchlistModel* model = window.Watchlist()->Model();
  for (int i = 0; i < kWatchCodes; ++i) {
    model->Add(QString::number((i % 2 ? 600000 : 1) + i).rightJustified(6, QLatin1Char('0')));
  }
  window.show();
  window.Watchlist()->show();
  GapProbe probe;
  RunLoop(500);
  std::vector<double> idle, loaded;
  for (int round = 0; round < rounds; ++round) {
    probe.Reset();
    RunLoop(seconds * 1000);
    idle.push_back(probe.LargestMs());
    app.Reset();
    const double gap = Loaded(window, settings, ticks, seconds, probe);
    if (gap < 0) {
      std::fprintf(stderr, "responsiveness_bench: the tick fill did not complete\n");
      return 1;
    }
    loaded.push_back(gap);
    std::printf(
        "round %d: idle %.1f ms, loaded %.1f ms (longest window-thread event %.1f ms of CPU)\n",
        round + 1, idle.back(), gap, app.LongestMs());
    std::fflush(stdout);
  }
  const double ours = Median(loaded), base = Median(idle);
  PrintRow("9 largest window-thread gap, loaded", Quantity(ours, "ms", 1), Quantity(base, "ms", 1),
           ours / base, "<= 3x", ours <= kGoal * base);
  window.close();
  ProgramWorkers().WaitIdle(std::chrono::milliseconds(2000));
  sim.Stop();
  return 0;
}

}  // namespace
}  // namespace tenlevel

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return tenlevel::Run(argc, argv);
}
