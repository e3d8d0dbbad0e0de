/*
 * Turns a ten-level book into coloured rich-text segments and shows them. TenLevelSegments lays
 * out, in order, the quote header, the asks from level 10 down to 1, the trade line and the bids
 * from 1 to 10. ApplySegments clears the box and appends the segments in one window step.
 * QueryTenLevels posts the code, reads the reply once, and shows the raw reply and the segments in
 * one display step under its ticket.
 */
#include "queries/ten_levels.h"

#include "queries/query_run.h"

namespace tenlevel {
namespace {

constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kMagenta = Rgb(255, 0, 255);
constexpr Colour kRed = Rgb(255, 0, 0);
constexpr Colour kYellow = Rgb(255, 255, 0);
constexpr Colour kGreen = Rgb(0, 255, 0);
constexpr Colour kBlue = Rgb(0, 96, 192);
constexpr Colour kOrange = Rgb(255, 128, 0);
constexpr Colour kOlive = Rgb(216, 216, 0);

// Level labels, indexed by level - 1.
const char* const kCircled[10] = {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩"};

// Field `i` of `fields`, or "" when the reply is too short to have it.
std::string_view Field(const std::vector<std::string_view>& fields, size_t i) {
  return i < fields.size() ? fields[i] : std::string_view();
}

// Replaces the box's content with `segments` in one window step.
void ApplySegments(WindowOps& window, const std::vector<TenLevelSegment>& segments) {
  window.Apply([&](WindowOps& w) {
    w.SetControlText(Control::超级编辑框_十档数据, "");
    // Each segment sets its own colour and bold flag; the font and size stay as set here.
    CharFormat format{kWhite, 9, DefaultRichFont(), 0, 0};
    for (const auto& segment : segments) {
      format.colour = segment.colour;
      format.effects = segment.bold ? kBold : 0;
      w.RichAppend(Control::超级编辑框_十档数据, segment.text, format);
    }
  });
}

}  // namespace

std::optional<std::vector<TenLevelSegment>> TenLevelSegments(const TenLevelBook& book) {
  const std::vector<std::string_view>& quote = book.quote;
  // A book with fewer than two quote fields yields nothing, so the box keeps its earlier content.
  if (quote.size() < 2) return std::nullopt;

  std::vector<TenLevelSegment> s;
  // 11 header segments, 20 ask segments, 2 trade segments and 20 bid segments make 53.
  s.reserve(53);
  auto add = [&s](std::string text, Colour colour, bool bold = false) {
    s.push_back(TenLevelSegment{std::move(text), colour, bold});
  };
  add("\r\n      股票名称：", kWhite);
  add(std::string(Field(quote, 1)), kMagenta);
  add("\r\n 现价：", kWhite);
  add(std::string(Field(quote, 6)), kRed);
  add("    涨停价：", kWhite);
  add(std::string(Field(quote, 7)) + "\r\n", kRed);
  add(" 昨收：", kWhite);
  add(std::string(Field(quote, 2)), kYellow);
  add("    跌停价：", kWhite);
  add(std::string(Field(quote, 8)) + "\r\n", kGreen);
  add(std::string(30, '='), kBlue);
  // Asks run from level 10 down, so level 1 sits right above the trade line; level 1's value
  // carries the line break before it.
  for (int level = 10; level >= 1; --level) {
    add(std::string("\r\n   卖") + kCircled[level - 1] + "：", kWhite);
    std::string value(Field(book.asks, level - 1));
    if (level == 1) value += "\r\n";
    add(std::move(value), kOrange);
  }
  add("   成交：", kGreen, true);
  add(std::string(book.trade), kGreen, true);
  for (int level = 1; level <= 10; ++level) {
    add(std::string("\r\n   买") + kCircled[level - 1] + "：", kWhite);
    add(std::string(Field(book.bids, level - 1)), kOlive);
  }
  return s;
}

std::optional<std::vector<TenLevelSegment>> TenLevelSegments(std::string_view reply) {
  return TenLevelSegments(ReadTenLevels(reply));
}

void ShowTenLevels(WindowOps& window, const TenLevelBook& book) {
  if (auto segments = TenLevelSegments(book)) ApplySegments(window, *segments);
}

void ShowTenLevels(WindowOps& window, std::string_view reply) {
  ShowTenLevels(window, ReadTenLevels(reply));
}

QueryReport QueryTenLevels(WindowOps& window, const Settings& settings) {
  QueryRun run(window, View::kTenLevels);
  const std::string& reply = run.Post(settings, {{"two", run.Code()}});
  std::shared_ptr<const TenLevelBook> book = KeepTenLevels(reply);
  const auto segments = TenLevelSegments(*book);
  // The raw reply is shown even when no book can be drawn. Under the ticket, a superseded query
  // changes neither box.
  window.ApplyDisplay(run.Ticket(), [&](WindowOps& w) {
    w.SetControlText(Control::编辑框1, reply);
    if (segments) ApplySegments(w, *segments);
  });
  if (!segments) return run.Finish(false);
  // quote[1] exists here, because segments are only produced for two or more quote fields. The
  // name is copied before the book is moved into the report.
  std::string name(book->quote[1]);
  return run.Finish(true, std::move(name), std::move(book));
}

}  // namespace tenlevel
