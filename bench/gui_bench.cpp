// The window's figures, on Qt's offscreen platform, each beside its floor in the same process:
//   2  ten-level press to painted book, beside a bare libcurl POST of the same body whose 53 runs
//      are then inserted into a plain QTextEdit of the book's size and painted;
//   3  a 1,000-row tick fill into the window (per-row lookups included) until the list holds every
//      row, beside 1,000 sequential kept-alive GETs of the quote endpoint, both on a worker thread
//      while the window's event loop runs;
//   5  painting a 1,000-row list after 100,000 row-colour registrations since start, beside the
//      same list in a window that only ever saw its 10 registrations;
//   largest display: a 5,000-entry order queue on each side, then a 3,000-row big-order list,
//      applied and painted on the window thread, beside one frame at 60 Hz.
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
#include <memory>
#include <thread>
#include <vector>

#include "text/gbk.h"
#include "settings/settings.h"
#include "bench_row.h"
#include "event_wait.h"
#include "floor_requests.h"
#include "tick_sample.h"
#include "gui/main_window.h"
#include "gui/qt_window_ops.h"
#include "gui/theme.h"
#include "queries/big_orders.h"
#include "queries/order_queue.h"
#include "queries/service_request.h"
#include "queries/ten_levels.h"
#include "queries/ticks.h"
#include "sim/sim_server.h"

namespace tenlevel {
namespace {

constexpr const char* kKey = "bench-key";
constexpr const char* kCode = "600123";
constexpr int kPressRounds = 100;
constexpr int kFillRounds = 15;
constexpr int kTickRows = 1000;
constexpr int kPaintRounds = 60;
constexpr int kRegistrations = 100000;
constexpr int kFinalRegistrations = 10;
constexpr int kDisplayRounds = 15;
constexpr int kQueueEntries = 5000;  // on each side
constexpr int kBigOrderRows = 3000;
constexpr double kFrameMicros = 1e6 / 60;

using Clock = std::chrono::steady_clock;

double MicrosSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

template <typename T>
T* Find(QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromUtf8(name));
}

// Window text uses CRLF line breaks; Qt's widgets use LF.
QString ToQt(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// The floor's unavoidable display: the reply's 53 runs, in their colours and weights, into a
// plain text edit in one edit block.
void InsertRuns(QTextEdit& edit, const std::string& reply) {
  const auto segments = TenLevelSegments(reply);
  edit.clear();
  QTextCursor cursor(edit.document());
  cursor.beginEditBlock();
  for (const TenLevelSegment& segment : segments.value_or(std::vector<TenLevelSegment>{})) {
    QTextCharFormat format;
    format.setForeground(
        QColor(segment.colour & 0xFF, (segment.colour >> 8) & 0xFF, (segment.colour >> 16) & 0xFF));
    format.setFontWeight(segment.bold ? QFont::Bold : QFont::Normal);
    cursor.insertText(ToQt(segment.text), format);
  }
  cursor.endEditBlock();
}

bool PressToPainted(MainWindow& window, const Settings& settings) {
  auto* book = Find<QTextEdit>(&window, "超级编辑框_十档数据");
  auto* button = Find<QPushButton>(&window, "按钮2");
  Find<QLineEdit>(&window, "编辑框2")->setText(QString::fromLatin1(kCode));
  PaintWatch watch(book->viewport());
  QObject::connect(book->document(), &QTextDocument::contentsChanged, &watch, [&] { watch.Arm(); });
  // The floor's box: a plain QTextEdit of the book's size and font, in its own window.
  QTextEdit plain;
  plain.setReadOnly(true);
  plain.setFont(book->font());
  plain.setPalette(book->palette());
  plain.resize(book->size());
  plain.show();
  PaintWatch plainWatch(plain.viewport());
  QObject::connect(plain.document(), &QTextDocument::contentsChanged, &plainWatch,
                   [&] { plainWatch.Arm(); });
  const std::string body = ServiceBody({{"two", kCode}}, kKey);
  std::vector<double> press, floor;
  for (int i = 0; i < kPressRounds + 5; ++i) {
    watch.Reset();
    auto start = Clock::now();
    button->click();
    if (!Await([&] { return watch.Painted(); })) return false;
    const double pressMicros =
        std::chrono::duration<double, std::micro>(watch.PaintedAt() - start).count();
    plainWatch.Reset();
    start = Clock::now();
    const std::string reply = RawPost(settings.serviceUrl, body);
    if (reply.empty()) return false;
    InsertRuns(plain, reply);
    if (!Await([&] { return plainWatch.Painted(); })) return false;
    const double floorMicros =
        std::chrono::duration<double, std::micro>(plainWatch.PaintedAt() - start).count();
    if (i < 5) continue;  // warm-up
    press.push_back(pressMicros);
    floor.push_back(floorMicros);
  }
  const double ours = Median(press), base = Median(floor);
  PrintRow("2 ten levels, press to painted", Quantity(ours, "us"), Quantity(base, "us"),
           ours / base, "<= 1.3x", ours <= 1.3 * base);
  return true;
}

// A tick reply of kTickRows records, the service's own records repeated.
std::string ThousandTicks(const Settings& settings) {
  const std::string reply = RawPost(settings.serviceUrl, ServiceBody({{"zb", kCode}}, kKey));
  return RepeatedTicks(reply, kTickRows);
}

bool TickFill(MainWindow& window, const Settings& settings) {
  constexpr Control kList = Control::超级列表框_逐笔;
  const std::string ticks = ThousandTicks(settings);
  QtWindowOps& ops = window.Ops();
  const std::string quoteUrl = "http://" + settings.quoteHost + "/list=sh" + kCode;
  std::vector<double> fill, floor;
  for (int i = 0; i < kFillRounds; ++i) {
    ops.Apply([&](WindowOps& w) { w.ListClear(kList); });
    std::atomic<bool> done{false};
    auto start = Clock::now();
    double workerMillis = 0;
    std::thread worker([&] {
      const DisplayTicket ticket = ops.BeginDisplay(View::kTicks);
      std::string code = kCode;
      FillTicks(ops, ticket, kList, ticks, code, settings);
      workerMillis = MicrosSince(start) / 1000;
      done = true;
      QMetaObject::invokeMethod(qApp, [] {});  // wakes the waiting loop
    });
    // Done when the list holds every row, not when the worker has handed the last one over.
    const bool finished =
        Await([&] { return done.load() && ops.Model(kList)->rowCount() == kTickRows; });
    fill.push_back(MicrosSince(start) / 1000);
    worker.join();
    if (!finished) return false;
    // The floor runs as the fill does: on a worker thread while this loop runs.
    int answered = 0;
    floor.push_back(MillisOnWorkerAwaited([&] { answered = KeepAliveGets(quoteUrl, kTickRows); }));
    if (answered != kTickRows) return false;
    std::printf(
        "tick fill: worker through after %.1f ms, list complete after %.1f ms; floor %.1f ms\n",
        workerMillis, fill.back(), floor.back());
  }
  const double ours = Median(fill), base = Median(floor);
  PrintRow("3 tick fill 1,000 rows, Qt window", Quantity(ours, "ms", 1), Quantity(base, "ms", 1),
           ours / base, "<= 1.3x", ours <= 1.3 * base);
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
    made += FillColouredList(busy.Ops(),
                             std::min(kTickRows, kRegistrations - kFinalRegistrations - made));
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

// `text` split at `separator`, empty fields dropped.
std::vector<std::string> Pieces(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
  return pieces;
}

// An order-queue reply with kQueueEntries entries on each side, the service's own repeated.
OrderQueue LargeOrderQueue(const Settings& settings) {
  const std::string reply = RawPost(settings.serviceUrl, ServiceBody({{"wt", kCode}}, kKey));
  std::string grown;
  for (const std::string& section : Pieces(reply, "||||")) {
    const std::vector<std::string> fields = Pieces(section, "|");
    if (fields.size() <= 3) continue;
    std::string side = fields[0] + "|" + fields[1] + "|" + fields[2];
    for (int k = 0; k < kQueueEntries; ++k) side += "|" + fields[3 + k % (fields.size() - 3)];
    grown += (grown.empty() ? "" : "||||") + side;
  }
  return OrderQueueSides(grown);
}

// A big-order reply of kBigOrderRows records, the service's own repeated.
BigOrders LargeBigOrders(const Settings& settings) {
  const std::string reply = RawPost(settings.serviceUrl, ServiceBody({{"da", kCode}}, kKey));
  const std::vector<std::string> records = Pieces(reply, "|");
  std::string grown;
  for (int k = 0; k < kBigOrderRows && !records.empty(); ++k) {
    grown += (k ? "|" : "") + records[k % records.size()];
  }
  return BigOrderRows(grown);
}

// Median times, in us, of `show` and of rendering `painted` after it, both on the window thread.
struct ShowTimes {
  double show = 0;
  double paint = 0;
  double Total() const { return show + paint; }
};

ShowTimes ShowAndPaint(const char* what, const std::function<void()>& show,
                       const std::vector<QWidget*>& painted) {
  std::vector<double> shows, paints;
  for (int i = 0; i < kDisplayRounds + 2; ++i) {
    QApplication::processEvents();
    auto start = Clock::now();
    show();
    const double showMicros = MicrosSince(start);
    start = Clock::now();
    for (QWidget* widget : painted) widget->grab();
    const double paintMicros = MicrosSince(start);
    if (i < 2) continue;  // warm-up
    shows.push_back(showMicros);
    paints.push_back(paintMicros);
  }
  const ShowTimes times{Median(shows), Median(paints)};
  std::printf("%s: applied in %.0f us, painted in %.0f us\n", what, times.show, times.paint);
  return times;
}

bool LargestDisplay(MainWindow& window, const Settings& settings) {
  QtWindowOps& ops = window.Ops();
  const OrderQueue queue = LargeOrderQueue(settings);
  const BigOrders orders = LargeBigOrders(settings);
  if (!queue.bid || !queue.ask || static_cast<int>(orders.rows.size()) != kBigOrderRows) {
    std::fprintf(stderr, "gui_bench: the service gave no order queue or big orders to grow\n");
    return false;
  }
  auto viewport = [&](Control c) {
    return qobject_cast<QAbstractScrollArea*>(ops.Widget(c))->viewport();
  };
  const double queueMicros =
      ShowAndPaint("order queue", [&] { ShowOrderQueue(ops, queue); },
                   {viewport(Control::超级编辑框_买一五十), viewport(Control::超级编辑框_卖一五十)})
          .Total();
  // What Qt's text edit alone costs for the queue: each side's text, uncoloured, in one insertion
  // into a bare QTextEdit of the box's size.
  std::vector<std::unique_ptr<QTextEdit>> bare;
  std::vector<QString> texts;
  for (const QueueSide* side : {&*queue.bid, &*queue.ask}) {
    QString text;
    for (const RichInsertion& run : side->insertions)
      text += ToQt(run.text) + (run.colour ? "    " : "");
    texts.push_back(text);
    bare.push_back(std::make_unique<QTextEdit>());
    bare.back()->resize(ops.Widget(Control::超级编辑框_买一五十)->size());
    bare.back()->show();
  }
  ShowAndPaint("order queue, bare QTextEdit (one plain insertion per side)",
               [&] {
                 for (size_t k = 0; k < bare.size(); ++k) {
                   bare[k]->clear();
                   QTextCursor(bare[k]->document()).insertText(texts[k]);
                 }
               },
               {bare[0]->viewport(), bare[1]->viewport()});
  const double bigMicros = ShowAndPaint("big orders", [&] { ShowBigOrders(ops, orders); },
                                        {viewport(Control::超级列表框_大单)})
                               .Total();
  PrintRow("largest display, order queue 2 x 5,000 entries", Quantity(queueMicros, "us"),
           Quantity(kFrameMicros, "us"), queueMicros / kFrameMicros, "<= 1 frame",
           queueMicros <= kFrameMicros);
  PrintRow("largest display, big orders 3,000 rows", Quantity(bigMicros, "us"),
           Quantity(kFrameMicros, "us"), bigMicros / kFrameMicros, "<= 1 frame",
           bigMicros <= kFrameMicros);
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
    if (!LargestDisplay(window, settings)) ++failures;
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
