// The watchlist and the day chart beside their floors, alternating in one run, on Qt's offscreen
// platform against an in-process simulated service on a loopback port the OS chooses:
//   10  a watchlist refresh of 500 codes, from its start until the table has painted the values,
//       beside the same 5 quote GETs made raw on one kept-alive connection (on a worker thread, as
//       the refresh fetches) and then the same 5,000 texts put into a plain model/view table of
//       the watchlist's size, columns and font, until it has painted them;
//   11  fetching every page of a whole simulated day, beside the same pages fetched raw by the
//       same number of threads, each run of pages on a kept-alive connection of its own;
//   11  painting the day chart of that day, beside a bare widget painting a polyline through the
//       same points.
// Usage: paths_bench [ROUNDS]

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "bench_row.h"
#include "event_wait.h"
#include "floor_requests.h"
#include "gui/day_chart.h"
#include "gui/main_window.h"
#include "gui/theme.h"
#include "gui/watchlist_dock.h"
#include "gui/watchlist_model.h"
#include "queries/day_trades.h"
#include "queries/service_request.h"
#include "quote/quote_fetch.h"
#include "settings/settings.h"
#include "sim/sim_server.h"
#include "view/chart_scales.h"

namespace tenlevel {
namespace {

constexpr const char* kKey = "bench-key";
constexpr const char* kCode = "600123";
constexpr int kWatchCodes = 500;
constexpr int kChartWidth = 800, kChartHeight = 480;
constexpr int kFetchRounds = 41;

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The floor's table: rows of WatchlistModel::kColumns texts, replaced whole and announced as one
// change.
class PlainTable : public QAbstractTableModel {
 public:
  void Replace(const std::vector<QString>& texts) {
    const bool grows = texts.size() != texts_.size();
    if (grows) beginResetModel();
    texts_ = texts;
    if (grows) {
      endResetModel();
    } else if (!texts_.empty()) {
      emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1), {Qt::DisplayRole});
    }
  }
  int rowCount(const QModelIndex& = {}) const override {
    return static_cast<int>(texts_.size()) / kColumns;
  }
  int columnCount(const QModelIndex& = {}) const override { return kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return texts_[static_cast<size_t>(index.row() * kColumns + index.column())];
  }

 private:
  static constexpr int kColumns = WatchlistModel::kColumns;
  std::vector<QString> texts_;
};

// Every text the watchlist's table shows, row by row.
std::vector<QString> ShownTexts(const WatchlistModel& model) {
  std::vector<QString> texts;
  for (int row = 0; row < model.rowCount(); ++row) {
    for (int column = 0; column < model.columnCount(); ++column)
      texts.push_back(model.data(model.index(row, column), Qt::DisplayRole).toString());
  }
  return texts;
}

// A plain table view of `like`'s size, font, row height and column widths, showing `model`.
void ShapeLike(QTableView& plain, QTableView& like, PlainTable& model) {
  plain.setModel(&model);
  plain.setFont(like.font());
  plain.verticalHeader()->hide();
  plain.verticalHeader()->setDefaultSectionSize(like.verticalHeader()->defaultSectionSize());
  for (int column = 0; column < WatchlistModel::kColumns; ++column)
    plain.horizontalHeader()->resizeSection(column, like.horizontalHeader()->sectionSize(column));
  plain.resize(like.size());
  plain.show();
}

bool WatchlistRefresh(const Settings& settings, int rounds) {
  MainWindow window(settings);
  WatchlistDock* dock = window.Watchlist();
  std::vector<std::string> codes;
  for (int i = 0; i < kWatchCodes; ++i) {
    codes.push_back(std::to_string(600000 + i));
    dock->Model()->Add(QString::fromStdString(codes.back()));
  }
  window.show();
  dock->show();
  Await([&] { return !dock->Refreshing(); });
  std::vector<std::string> urls;
  for (size_t first = 0; first < codes.size(); first += kQuoteSymbolsPerRequest) {
    urls.push_back(
        QuoteListUrl({codes.begin() + first,
                      codes.begin() + std::min(codes.size(), first + kQuoteSymbolsPerRequest)},
                     settings));
  }
  const std::vector<QString> texts = ShownTexts(*dock->Model());
  PlainTable plainModel;
  QTableView plain;
  ShapeLike(plain, *dock->View(), plainModel);
  plainModel.Replace(std::vector<QString>(texts.size()));
  QApplication::processEvents();
  PaintWatch watch(dock->View()->viewport());
  QObject::connect(dock->Model(), &WatchlistModel::dataChanged, &watch, [&] { watch.Arm(); });
  PaintWatch plainWatch(plain.viewport());
  QObject::connect(&plainModel, &PlainTable::dataChanged, &plainWatch, [&] { plainWatch.Arm(); });
  std::vector<double> ours, floor, fetches, repaints, plainRepaints;
  for (int i = 0; i < rounds + 2; ++i) {
    watch.Reset();
    auto start = Clock::now();
    dock->RefreshNow();
    if (!Await([&] { return !dock->Refreshing() && watch.Painted(); })) return false;
    const double refresh = MillisSince(start);  // the paint has run by now
    plainWatch.Reset();
    start = Clock::now();
    int answered = 0;
    MillisOnWorkerAwaited([&] { answered = KeepAliveGetAll(urls); });
    if (answered != static_cast<int>(urls.size())) return false;
    plainModel.Replace(texts);
    if (!Await([&] { return plainWatch.Painted(); })) return false;
    const double raw = MillisSince(start);
    // The parts on their own: the worker's fetch and the two tables' repaints.
    start = Clock::now();
    if (!FetchQuoteRows(codes, settings).Answered()) return false;
    const double fetch = MillisSince(start);
    start = Clock::now();
    dock->View()->viewport()->repaint();
    const double repaint = MillisSince(start);
    start = Clock::now();
    plain.viewport()->repaint();
    const double plainRepaint = MillisSince(start);
    if (i < 2) continue;  // warm-up
    ours.push_back(refresh);
    floor.push_back(raw);
    fetches.push_back(fetch);
    repaints.push_back(repaint);
    plainRepaints.push_back(plainRepaint);
  }
  const double a = Median(ours), b = Median(floor);
  std::printf(
      "10 parts: FetchQuoteRows alone %.2f ms, the table's repaint alone %.2f ms, the plain "
      "table's %.2f ms\n",
      Median(fetches), Median(repaints), Median(plainRepaints));
  PrintRow("10 watchlist refresh, 500 codes", Quantity(a, "ms", 1), Quantity(b, "ms", 1), a / b,
           "<= 1.3x", a <= 1.3 * b);
  return true;
}

// The same requests as FetchDayTrades makes for a day of `pages` pages: page 1, then the rest in
// runs (neighbours both fetch the page where they meet), each run on its own thread and
// connection. True when every reply came back.
bool RawDay(const Settings& settings, int pages) {
  auto body = [](int page) {
    return ServiceBody({{"zb", kCode}, {"page", std::to_string(page)}}, kKey);
  };
  if (KeepAlivePosts(settings.serviceUrl, {body(1)}) != 1) return false;
  if (pages < 2) return true;
  const int rest = pages - 1;
  const int runs = std::clamp(rest / 3, 1, kDayPageWorkers);
  std::vector<int> starts;
  for (int run = 0; run <= runs; ++run) starts.push_back(2 + run * (pages - 2) / runs);
  starts.back() = pages;
  std::vector<int> answered(runs);
  std::vector<std::thread> threads;
  for (int run = 0; run < runs; ++run) {
    threads.emplace_back([&, run] {
      std::vector<std::string> bodies;
      for (int page = starts[run]; page <= starts[run + 1]; ++page) bodies.push_back(body(page));
      answered[run] =
          KeepAlivePosts(settings.serviceUrl, bodies) == static_cast<int>(bodies.size());
    });
  }
  for (auto& thread : threads) thread.join();
  return std::all_of(answered.begin(), answered.end(), [](int ok) { return ok != 0; });
}

// A bare widget painting a polyline through `points`, white behind it, as the chart's price line.
class PolylineWidget : public QWidget {
 public:
  explicit PolylineWidget(std::vector<QPointF> points) : points_(std::move(points)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x1F, 0x5F, 0xA8), 1.4));
    painter.drawPolyline(points_.data(), static_cast<int>(points_.size()));
  }

 private:
  std::vector<QPointF> points_;
};

double MicrosToRender(QWidget& widget, QImage& image) {
  const auto start = Clock::now();
  widget.render(&image);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

bool DayChartFigures(const Settings& settings, int rounds) {
  std::vector<double> ours, floor;
  DayTrades day;
  // A fetch takes a few milliseconds on a shared machine: many rounds steady the median.
  const int fetchRounds = std::max(rounds, kFetchRounds);
  for (int i = 0; i < fetchRounds + 1; ++i) {
    auto start = Clock::now();
    DayFetchResult result = FetchDayTrades(kCode, settings);
    const double fetch = MillisSince(start);
    if (!result.ok) {
      std::fprintf(stderr, "paths_bench: the day fetch failed: %s\n", result.failure.c_str());
      return false;
    }
    start = Clock::now();
    if (!RawDay(settings, result.day.Pages())) return false;
    const double raw = MillisSince(start);
    if (i == 0) {
      std::printf("day: %zu trades on %d pages, %d requests\n", result.day.Trades().size(),
                  result.day.Pages(), result.requests);
      continue;
    }
    ours.push_back(fetch);
    floor.push_back(raw);
    day = result.day;
  }
  double a = Median(ours), b = Median(floor);
  PrintRow("11 day chart, fetch a whole day", Quantity(a, "ms", 1), Quantity(b, "ms", 1), a / b,
           "<= 1.3x", a <= 1.3 * b);

  const std::vector<Trade>& trades = day.Trades();
  const double previousClose = trades.empty() ? 10 : trades.front().price;
  std::vector<MinuteBar> bars = BuildMinuteBars(trades, previousClose);
  DayChart chart;
  chart.resize(kChartWidth, kChartHeight);
  const PriceLimits limits = DayLimitsOf(kCode, previousClose);
  chart.SetDay(QString::fromLatin1(kCode), bars, previousClose, limits);
  // The floor's points: the chart's price line, where the chart draws it (its price area and
  // price range).
  constexpr int kLeft = 58, kRight = 58, kTop = 10, kBottom = 22, kGap = 8;
  const double width = kChartWidth - kLeft - kRight;
  const double height = (kChartHeight - kTop - kBottom - kGap) * 0.72;
  const SessionScale axis{kLeft, width};
  double lowest = 0, highest = 0;
  for (const MinuteBar& bar : bars) {
    lowest = lowest == 0 ? bar.low : std::min(lowest, bar.low);
    highest = std::max(highest, bar.high);
  }
  const PriceRange range = DayPriceRange(previousClose, lowest, highest, limits);
  const ValueScale prices{range.low, range.high, kTop, height};
  std::vector<QPointF> points;
  for (const DayPoint& point : DayLine(bars)) {
    points.emplace_back(axis.XOfPoint(point.point), prices.YOf(point.price));
  }
  PolylineWidget bare(points);
  bare.resize(kChartWidth, kChartHeight);
  QImage image(kChartWidth, kChartHeight, QImage::Format_ARGB32_Premultiplied);
  // First paints (the chart takes new data before each, as at every refresh) and repaints (the
  // same data, as at every crosshair move), each alternating with the floor's paint.
  std::vector<double> firstMicros, repaintMicros, bareMicros;
  constexpr int kPaintRounds = 200;
  for (int i = 0; i < kPaintRounds + 10; ++i) {
    chart.SetDay(QString::fromLatin1(kCode), bars, previousClose, limits);
    const double first = MicrosToRender(chart, image);
    const double polyline = MicrosToRender(bare, image);
    const double repaint = MicrosToRender(chart, image);
    if (i < 10) continue;
    firstMicros.push_back(first);
    bareMicros.push_back(polyline);
    repaintMicros.push_back(repaint);
  }
  std::printf("day chart: %zu minute bars, %zu line points\n", bars.size(), points.size());
  b = Median(bareMicros);
  a = Median(firstMicros);
  PrintRow("11 day chart, paint a whole day", Quantity(a, "us"), Quantity(b, "us"), a / b,
           "<= 1.5x", a <= 1.5 * b);
  a = Median(repaintMicros);
  PrintRow("11 day chart, repaint (crosshair)", Quantity(a, "us"), Quantity(b, "us"), a / b,
           "<= 1.5x", a <= 1.5 * b);
  return true;
}

int Run(int argc, char** argv) {
  const int rounds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 9;
  // What the windows remember (the watchlist, the docks) goes to a folder of this run's own.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication app(argc, argv);
  ApplyTheme(app);
  InstallEventLoopHooks();
  SimServerOptions options;
  options.accessKey = kKey;
  // The day at its last millisecond: every trade of it is on the pages.
  options.clock = [] { return int64_t{kSessionMs - kHistoryMs - 1}; };
  SimServer sim(options);
  const int port = sim.Start("127.0.0.1", 0);
  if (port < 0) {
    std::fprintf(stderr, "paths_bench: cannot start the simulated service\n");
    return 1;
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const Settings settings{"http://" + host + "/", kKey, host, ""};
  int failures = 0;
  if (!WatchlistRefresh(settings, rounds)) {
    std::fprintf(stderr, "paths_bench: the watchlist refresh did not complete\n");
    ++failures;
  }
  if (!DayChartFigures(settings, rounds)) ++failures;
  sim.Stop();
  return failures ? 1 : 0;
}

}  // namespace
}  // namespace tenlevel

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return tenlevel::Run(argc, argv);
}
