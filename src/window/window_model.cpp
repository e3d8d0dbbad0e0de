/*
 * Builds the main window's fixed layout once, as a function-local static Model, and answers
 * lookups against it. BuildControls makes each ControlSpec through small helpers that fill
 * geometry, then layer on a tab page, a font, rich-text or list-view defaults. Model then indexes
 * the finished vector by enum value, so SpecOf is one array read. The vector is never changed
 * after construction, which keeps the stored pointers valid for the program's life.
 */
#include "window/window_model.h"

#include <array>
#include <cstdio>

namespace tenlevel {
namespace {

using K = ControlKind;
using C = Control;

// Sets a pixel size and leaves pointSize 0, so only one of the two sizes is set.
FontSpec Yahei(int px, bool bold = false) { return FontSpec{"微软雅黑", px, 0, bold}; }
// Sets a point size and leaves pixelSize 0.
FontSpec SongPoints(int pt) { return FontSpec{"宋体", 0, pt, false}; }

ControlSpec Make(C id, const char* name, K kind, std::optional<C> parent, int left, int top,
                 int width, int height, bool shown = true, std::string text = {}) {
  ControlSpec entry;
  entry.id = id;
  entry.name = name;
  entry.kind = kind;
  entry.parent = parent;
  entry.left = left;
  entry.top = top;
  entry.width = width;
  entry.height = height;
  entry.shown = shown;
  entry.text = std::move(text);
  return entry;
}

ControlSpec OnPage(ControlSpec entry, int page) {
  entry.tabPage = page;
  return entry;
}

ControlSpec WithFont(ControlSpec entry, FontSpec font) {
  entry.font = std::move(font);
  return entry;
}

ControlSpec RichBox(C id, const char* name, C parent, int left, int top, int width, int height,
                    bool blackReadOnly) {
  ControlSpec entry = Make(id, name, K::kRichTextBox, parent, left, top, width, height);
  entry.font = SongPoints(9);
  entry.multiLine = entry.wordWrap = entry.verticalScrollBar = true;
  // Only the ten-level data box passes true here; the two queue boxes keep the toolkit's colours
  // and stay writable.
  if (blackReadOnly) {
    entry.readOnly = true;
    entry.background = Rgb(0, 0, 0);
  }
  return entry;
}

ControlSpec ListView(C id, const char* name, C parent, int left, int top, int width, int height,
                     std::vector<ColumnSpec> columns) {
  ControlSpec entry = Make(id, name, K::kListView, parent, left, top, width, height);
  // Prepends a zero-width, uncentred column, so the caller's columns start at index 1 and cell
  // column 0 addresses this leading column.
  entry.columns.push_back(ColumnSpec{"序号", 0, false});
  for (auto& column : columns) entry.columns.push_back(std::move(column));
  return entry;
}

std::vector<ColumnSpec> TickColumns(int timeWidth, int priceWidth) {
  // Only the first two widths differ between the two tick lists (80/85 and 70/80); the rest are
  // shared.
  return {{"成交时间", timeWidth}, {"成交价", priceWidth}, {"涨跌幅", 65},
          {"成交量(手)", 85},      {"成交额(元)", 85},     {"性质", 60}};
}

// Yields 4 fixed codes plus 6 + 17 (7 to 24 without 15) + 4 + 31 numbers, 62 in all, matching the
// header's count, in exactly the order pushed.
std::string BuildBatchCodes() {
  std::vector<int> numbers = {1, 2, 3, 4, 6, 5};
  for (int n = 7; n <= 24; ++n) {
    if (n != 15) numbers.push_back(n);  // 000015 is not in the list
  }
  for (int n : {26, 27, 29, 28}) numbers.push_back(n);
  for (int n = 30; n <= 60; ++n) numbers.push_back(n);
  // The first code has no leading CRLF; each later one brings its own, so the text never ends in
  // CRLF.
  std::string text = "600123\r\n600234\r\n600456\r\n600789";
  for (int n : numbers) {
    char code[16];
    // %06d zero-pads, so 7 becomes "\r\n000007".
    std::snprintf(code, sizeof code, "\r\n%06d", n);
    text += code;
  }
  return text;
}

// Each enum value gets exactly one entry, pushed in enum order, and each parent is pushed before
// its children, which is the order WindowControls promises.
std::vector<ControlSpec> BuildControls() {
  std::vector<ControlSpec> c;
  c.push_back(Make(C::分组框6, "分组框6", K::kGroupBox, {}, 16, 16, 280, 464, true,
                   "大单数据：(实时)"));
  c.push_back(ListView(C::超级列表框_大单, "超级列表框_大单", C::分组框6, 8, 16, 264, 440,
                       {{"时间", 65}, {"价格", 55}, {"量(手)", 55}, {"买卖性质", 78}}));
  c.push_back(WithFont(Make(C::分组框2, "分组框2", K::kGroupBox, {}, 304, 16, 208, 464, true,
                            "十档盘口数据：(实时)"),
                       Yahei(12)));
  c.push_back(Make(C::透明标签1, "透明标签1", K::kTransparentLabel, C::分组框2, 0, 24, 200, 440));
  c.push_back(RichBox(C::超级编辑框_十档数据, "超级编辑框_十档数据", C::分组框2, 8, 24, 192, 432,
                      true));
  {
    // Hidden multi-line box whose initial text is the batch code list that BuiltInBatchCodes later
    // returns.
    ControlSpec codes = Make(C::编辑框3, "编辑框3", K::kEditBox, C::分组框2, 8, 224, 216, 248,
                             false, BuildBatchCodes());
    codes.multiLine = codes.verticalScrollBar = true;
    c.push_back(std::move(codes));
  }
  c.push_back(WithFont(
      Make(C::列表框_联想, "列表框_联想", K::kListBox, C::分组框2, 56, 0, 136, 0, false), Yahei(12)));
  {
    ControlSpec tabs = Make(C::选择夹1, "选择夹1", K::kTabControl, {}, 520, 16, 496, 256);
    tabs.pages = {"实时逐笔数据", "分页逐笔数据"};
    c.push_back(std::move(tabs));
  }
  // Tab children carry their page: this group box is on page 0, the paging controls and the second
  // list group on page 1.
  c.push_back(WithFont(OnPage(Make(C::分组框5, "分组框5", K::kGroupBox, C::选择夹1, 8, 24, 480, 224), 0),
                       Yahei(12)));
  c.push_back(Make(C::透明标签3, "透明标签3", K::kTransparentLabel, C::分组框5, 0, 16, 488, 32));
  c.push_back(ListView(C::超级列表框_逐笔, "超级列表框_逐笔", C::分组框5, 8, 8, 464, 208,
                       TickColumns(80, 85)));
  c.push_back(OnPage(Make(C::总页数1, "总页数1", K::kTransparentLabel, C::选择夹1, 320, 0, 56, 16,
                          true, "查询页码："),
                     1));
  c.push_back(OnPage(Make(C::页码, "页码", K::kEditBox, C::选择夹1, 384, 0, 40, 16, true, "1"), 1));
  c.push_back(OnPage(Make(C::总页数, "总页数", K::kTransparentLabel, C::选择夹1, 200, 0, 104, 16,
                          true, "总页数：0 页"),
                     1));
  c.push_back(OnPage(Make(C::按钮6, "按钮6", K::kButton, C::选择夹1, 440, 0, 48, 16, true, "查看"), 1));
  c.push_back(WithFont(OnPage(Make(C::分组框7, "分组框7", K::kGroupBox, C::选择夹1, 8, 24, 480, 224), 1),
                       Yahei(12)));
  c.push_back(Make(C::透明标签2, "透明标签2", K::kTransparentLabel, C::分组框7, 0, 16, 488, 32));
  c.push_back(ListView(C::超级列表框_逐笔1, "超级列表框_逐笔1", C::分组框7, 8, 8, 464, 208,
                       TickColumns(70, 80)));
  c.push_back(WithFont(Make(C::分组框3, "分组框3", K::kGroupBox, {}, 520, 280, 488, 280, true,
                            "委托数据：(实时)"),
                       Yahei(12)));
  c.push_back(Make(C::外形框1, "外形框1", K::kShapeBox, C::分组框3, 8, 24, 472, 24));
  c.push_back(WithFont(Make(C::标签_卖一2, "标签_卖一2", K::kLabel, C::外形框1, 0, 0, 40, 24, true, "卖"),
                       Yahei(14, true)));
  c.push_back(WithFont(Make(C::标签_卖一, "标签_卖一", K::kLabel, C::外形框1, 40, 0, 432, 24), Yahei(12)));
  c.push_back(RichBox(C::超级编辑框_卖一五十, "超级编辑框_卖一五十", C::分组框3, 8, 48, 472, 96, false));
  c.push_back(Make(C::外形框2, "外形框2", K::kShapeBox, C::分组框3, 8, 152, 472, 24));
  c.push_back(WithFont(Make(C::标签_卖一4, "标签_卖一4", K::kLabel, C::外形框2, 0, 0, 40, 24, true, "买"),
                       Yahei(14, true)));
  c.push_back(WithFont(Make(C::标签_买一, "标签_买一", K::kLabel, C::外形框2, 40, 0, 432, 24), Yahei(12)));
  c.push_back(RichBox(C::超级编辑框_买一五十, "超级编辑框_买一五十", C::分组框3, 8, 176, 472, 96, false));
  c.push_back(Make(C::分组框4, "分组框4", K::kGroupBox, {}, 16, 488, 496, 72, true,
                   "功能项：（接受股票方面任何功能定制）"));
  c.push_back(Make(C::透明标签4, "透明标签4", K::kTransparentLabel, C::分组框4, 32, 32, 64, 32, true,
                   "股票代码："));
  c.push_back(Make(C::编辑框2, "编辑框2", K::kEditBox, C::分组框4, 96, 32, 88, 32, true, "600123"));
  c.push_back(Make(C::按钮2, "按钮2", K::kButton, C::分组框4, 200, 32, 56, 32, true, "十档数据"));
  c.push_back(Make(C::按钮1, "按钮1", K::kButton, C::分组框4, 272, 32, 56, 32, true, "大单数据"));
  c.push_back(Make(C::按钮3, "按钮3", K::kButton, C::分组框4, 344, 32, 56, 32, true, "逐笔数据"));
  c.push_back(Make(C::按钮4, "按钮4", K::kButton, C::分组框4, 416, 32, 56, 32, true, "委托数据"));
  c.push_back(Make(C::分组框8, "分组框8", K::kGroupBox, {}, 8, 560, 1008, 56));
  c.push_back(Make(C::透明标签5, "透明标签5", K::kTransparentLabel, C::分组框8, 8, 16, 992, 32));
  {
    ControlSpec notice = Make(C::编辑框4, "编辑框4", K::kEditBox, C::分组框8, 8, 16, 992, 32, true,
                              "此程序为POST和GET提交，调用非常简单，毫秒实时查询!接口合法可用，需要可以联系我们");
    // Pixel size 12 and bold, unlike the point-sized default of the rich-text boxes.
    notice.font = FontSpec{"宋体", 12, 0, true};
    notice.textColour = Rgb(255, 0, 0);
    notice.background = Rgb(0, 0, 0);
    c.push_back(std::move(notice));
  }
  c.push_back(Make(C::分组框1, "分组框1", K::kGroupBox, {}, 24, 56, 264, 256, false, "POST原始数据"));
  {
    ControlSpec raw = Make(C::编辑框1, "编辑框1", K::kEditBox, C::分组框1, 8, 24, 248, 216);
    raw.multiLine = raw.verticalScrollBar = true;
    c.push_back(std::move(raw));
  }
  c.push_back(Make(C::按钮5, "按钮5", K::kButton, {}, 400, 592, 72, 24, false, "批量测试"));
  c.push_back(Make(C::标签4, "标签4", K::kLabel, {}, 472, 0, 112, 16, false));
  return c;
}

struct Model {
  WindowSpec window{"  股票十档查询", 50, 50, 1028, 643};
  std::vector<ControlSpec> controls = BuildControls();
  // Zero-initialised to null pointers; the constructor fills one slot per entry.
  std::array<const ControlSpec*, kControlCount> byId{};
  Model() {
    // Runs after controls is fully built (members initialise in declaration order), so each
    // pointer targets the vector's final storage.
    for (const auto& entry : controls) byId[static_cast<int>(entry.id)] = &entry;
  }
};

const Model& TheModel() {
  // Built on the first call; C++ static initialisation runs this once even when several threads
  // call at the same time.
  static const Model model;
  return model;
}

}  // namespace

const WindowSpec& MainWindowSpec() { return TheModel().window; }

const std::vector<ControlSpec>& WindowControls() { return TheModel().controls; }

// Every Control up to kCount has an entry, so the dereference is only good for those values;
// passing kCount itself indexes past the array.
const ControlSpec& SpecOf(Control id) { return *TheModel().byId[static_cast<int>(id)]; }

std::optional<Control> ControlByName(const std::string& gbkName) {
  // Linear scan with an exact byte comparison, returning the first match; names are unique here,
  // so it is the only one.
  for (const auto& entry : TheModel().controls) {
    if (entry.name == gbkName) return entry.id;
  }
  return std::nullopt;
}

// Returns the hidden edit box's initial text, not what the window currently shows.
const std::string& BuiltInBatchCodes() { return SpecOf(Control::编辑框3).text; }

}  // namespace tenlevel
