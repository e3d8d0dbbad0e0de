// The window's figures, on Qt's offscreen platform, each beside its floor in the same process:
//   2  ten-level press to painted book, beside a bare libcurl POST of the same body;
//   3  a 1,000-row tick fill into the window (per-row lookups included), beside 1,000 sequential
//      kept-alive GETs of the quote endpoint;
//   5  painting a 1,000-row list after 100,000 row-colour registrations since start, beside the
//      same list in a window that only ever saw its 10 registrations.
// A simulated service runs in-process on a loopback port the OS chooses.

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>
#include <map>
#include <QPaintEvent>

#include "app/settings.h"
#include "bench_row.h"
#include "floor_requests.h"
#include "gui/main_window.h"
#include "gui/qt_window_ops.h"
#include "gui/theme.h"
#include "queries/service_request.h"
#include "queries/ticks.h"
#include "sim/sim_server.h"

namespace tenlevel {
namespace {

constexpr const char* kKey = "bench-key";
constexpr const char* kCode = "600123";
constexpr int kPressRounds = 100;
constexpr int kFillRounds = 3;
constexpr int kTickRows = 1000;
constexpr int kPaintRounds = 60;
constexpr int kRegistrations = 100000;
constexpr int kFinalRegistrations = 10;

using Clock = std::chrono::steady_clock;

double MicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Runs the event loop until `done` holds; false after 10 s. Sleeps while no event comes, as the
// program's own loop does (a busy loop would take a core from the worker and the service); a
// 10 ms tick makes sure `done` is looked at again.
bool Await(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  QTimer tick;
  tick.start(10);
  while (!done()) {
    if (timer.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Notes the first paint of a widget after Arm.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
  // Forgets an earlier paint; the next Arm starts watching.
  void Reset() { armed_ = false, painted_ = false; }
  void Arm() { armed_ = true; }
  bool Painted() const { return painted_; }
  Clock::time_point PaintedAt() const { return paintedAt_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (armed_ && event->type() == QEvent::Paint) {
      paintedAt_ = Clock::now();
      painted_ = true;
      armed_ = false;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool armed_ = false;
  bool painted_ = false;
  Clock::time_point paintedAt_;
};

template <typename T>
T* Find(QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromUtf8(name));
}

bool PressToPainted(MainWindow& window, const Settings& settings) {
  auto* book = Find<QTextEdit>(&window, "超级编辑框_十档数据");
  auto* button = Find<QPushButton>(&window, "按钮2");
  Find<QLineEdit>(&window, "编辑框2")->setText(QString::fromLatin1(kCode));
  PaintWatch watch(book->viewport());
  QObject::connect(book->document(), &QTextDocument::contentsChanged, &watch, [&] { watch.Arm(); });
  const std::string body = ServiceBody({{"two", kCode}}, kKey);
  std::vector<double> press, floor;
  for (int i = 0; i < kPressRounds + 5; ++i) {
    watch.Reset();
    auto start = Clock::now();
    button->click();
    if (!Await([&] { return watch.Painted(); })) return false;
    const double pressMicros =
        std::chrono::duration<double, std::micro>(watch.PaintedAt() - start).count();
    start = Clock::now();
    if (RawPost(settings.serviceUrl, body).empty()) return false;
    const double floorMicros = MicrosSince(start);
    if (i < 5) continue;  // warm-up
    press.push_back(pressMicros);
    floor.push_back(floorMicros);
  }
  const double ours = Median(press), base = Median(floor);
  PrintRow("2 ten levels, press to painted", Quantity(ours, "us"), Quantity(base, "us"),
           ours / base, "<= 2x", ours <= 2 * base);
  return true;
}

// A tick reply of kTickRows records, the service's own records repeated.
std::string ThousandTicks(const Settings& settings) {
  const std::string reply = RawPost(settings.serviceUrl, ServiceBody({{"zb", kCode}}, kKey));
  std::vector<std::string> records;
  for (size_t start = 0; start < reply.size();) {
    size_t end = reply.find(',', start);
    if (end == std::string::npos) end = reply.size();
    if (end > start) records.push_back(reply.substr(start, end - start));
    start = end + 1;
  }
  std::string ticks;
  for (int i = 0; i < kTickRows && !records.empty(); ++i) {
    ticks += (i ? "," : "") + records[i % records.size()];
  }
  return ticks;
}

struct PaintCounter : QObject {
  std::map<QString, std::pair<int,double>> counts;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint || e->type()==QEvent::UpdateRequest) {
      auto* w = qobject_cast<QWidget*>(o);
      QString name = QString::fromLatin1(o->metaObject()->className()) + "/" + o->objectName() + (w && w->parentWidget() ? "<" + w->parentWidget()->objectName() : "") + (e->type()==QEvent::UpdateRequest? " UR":"");
      counts[name].first++;
      if (w && e->type()==QEvent::Paint) counts[name].second += static_cast<QPaintEvent*>(e)->rect().width()*static_cast<QPaintEvent*>(e)->rect().height();
    }
    return false;
  }
};
bool TickFill(MainWindow& window, const Settings& settings) {
  PaintCounter counter; qApp->installEventFilter(&counter);
  constexpr Control kList = Control::超级列表框_逐笔;
  const std::string ticks = ThousandTicks(settings);
  QtWindowOps& ops = window.Ops();
  const std::string quoteUrl = "http://" + settings.quoteHost + "/list=sh" + kCode;
  std::vector<double> fill, floor;
  for (int i = 0; i < kFillRounds; ++i) {
    ops.Apply([&](WindowOps& w) { w.ListClear(kList); });
    std::atomic<bool> done{false};
    auto start = Clock::now();
    std::thread worker([&] {
      const DisplayTicket ticket = ops.BeginDisplay(View::kTicks);
      std::string code = kCode;
      FillTicks(ops, ticket, kList, ticks, code, settings);
      done = true;
      QMetaObject::invokeMethod(qApp, [] {});  // wakes the waiting loop
    });
    const bool finished = Await([&] { return done.load(); });
    worker.join();
    fill.push_back(MicrosSince(start) / 1000);
    if (!finished || ops.Model(kList)->rowCount() != kTickRows) return false;
    start = Clock::now();
    if (KeepAliveGets(quoteUrl, kTickRows) != kTickRows) return false;
    floor.push_back(MicrosSince(start) / 1000);
  }
  for (auto& [k,v] : counter.counts) std::printf("%6d %10.0f %s\n", v.first, v.second/std::max(1,v.first), k.toUtf8().constData());
  qApp->removeEventFilter(&counter);
  const double ours = Median(fill), base = Median(floor);
  PrintRow("3 tick fill 1,000 rows, Qt window", Quantity(ours, "ms", 1), Quantity(base, "ms", 1),
           ours / base, "<= 2x", ours <= 2 * base);
  return true;
}

// Fills the tick list with kTickRows rows and registers `coloured` of them (from row 0), in one
// window step. Returns the registrations made.
int FillColouredList(QtWindowOps& ops, int coloured) {
  constexpr Control kList = Control::超级列表框_逐笔;
  ops.Apply([&](WindowOps& w) {
    w.ListClear(kList);
    for (int r = 0; r < kTickRows; ++r) {
      const int row = w.ListInsertRow(kList);
      for (int c = 0; c < 7; ++c) w.ListSetCell(kList, row, c, std::to_string(row * 7 + c));
      if (r < coloured) w.ListSetRowColour(kList, row, Rgb(144, 0, 255), Rgb(255, 255, 255));
    }
  });
  return coloured;
}

bool ColouredPaint(const Settings& settings) {
  MainWindow busy(settings), fresh(settings);
  busy.show();
  fresh.show();
  // The busy window's list sees every registration of kRegistrations but the last few in earlier
  // fills; both lists end with the same rows and the same kFinalRegistrations colours.
  int made = 0;
  while (made < kRegistrations - kFinalRegistrations) {
    made += FillColouredList(busy.Ops(), std::min(kTickRows, kRegistrations - kFinalRegistrations - made));
  }
  made += FillColouredList(busy.Ops(), kFinalRegistrations);
  FillColouredList(fresh.Ops(), kFinalRegistrations);
  auto* busyList = qobject_cast<QAbstractItemView*>(busy.Ops().Widget(Control::超级列表框_逐笔));
  auto* freshList = qobject_cast<QAbstractItemView*>(fresh.Ops().Widget(Control::超级列表框_逐笔));
  QApplication::processEvents();
  std::vector<double> ours, floor;
  for (int i = 0; i < kPaintRounds + 5; ++i) {
    auto start = Clock::now();
    busyList->viewport()->grab();
    const double busyMicros = MicrosSince(start);
    start = Clock::now();
    freshList->viewport()->grab();
    const double freshMicros = MicrosSince(start);
    if (i < 5) continue;
    ours.push_back(busyMicros);
    floor.push_back(freshMicros);
  }
  const double a = Median(ours), b = Median(floor);
  std::printf("registrations before the paint: %d\n", made);
  PrintRow("5 paint 1,000-row list, 100,000 regs", Quantity(a, "us"), Quantity(b, "us"), a / b,
           "<= 1.2x", a <= 1.2 * b);
  return true;
}

int Run(int argc, char** argv) {
  QApplication app(argc, argv);
  ApplyTheme(app);
  InstallEventLoopHooks();
  SimServerOptions options;
  options.accessKey = kKey;
  options.frozen = true;
  SimServer sim(options);
  const int port = sim.Start("127.0.0.1", 0);
  if (port < 0) {
    std::fprintf(stderr, "gui_bench: cannot start the simulated service\n");
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const Settings settings{"http://" + host + "/", kKey, host, ""};
  int failures = 0;
  {
    MainWindow window(settings);
    window.show();
    QApplication::processEvents();
    if (!PressToPainted(window, settings)) {
      std::fprintf(stderr, "gui_bench: the ten-level press did not paint\n");
      ++failures;
    }
    if (!TickFill(window, settings)) {
      std::fprintf(stderr, "gui_bench: the tick fill did not complete\n");
      ++failures;
    }
  }
  if (!ColouredPaint(settings)) ++failures;
  sim.Stop();
  return failures ? 1 : 0;
}

}  // namespace
}  // namespace tenlevel

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return tenlevel::Run(argc, argv);
}
