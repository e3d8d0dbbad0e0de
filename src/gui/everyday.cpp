#include "gui/everyday.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeView>
#include <algorithm>

#include "gui/keyboard.h"
#include "gui/list_export.h"
#include "gui/list_upkeep.h"
#include "gui/live_refresh.h"
#include "gui/pane_tags.h"
#include "gui/qt_window_ops.h"
#include "gui/query_feed.h"
#include "gui/status_line.h"
#include "gui/suggestions.h"
#include "queries/clicks.h"
#include "view/code_suggestions.h"
#include "window/window_model.h"

namespace tenlevel {
namespace {

constexpr int kMargin = 8;
constexpr int kChoiceWidth = 72;

// Holds the status line outside the strip's layout. The line's text changes with every query and
// refresh, and a label whose text changes asks its parent's layout to lay the window out again;
// the line's size never follows its text, so the holder takes that request and does nothing.
class StatusHolder : public QWidget {
 public:
  StatusHolder(QWidget* parent, QWidget* line) : QWidget(parent), line_(line) {
    line->setParent(this);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { line_->setGeometry(rect()); }

 private:
  QWidget* line_;
};

void AddRefreshChoice(QWidget* window, QBoxLayout* strip, LiveRefresh* refresh) {
  auto* choice = new QComboBox(window);
  choice->setObjectName(QStringLiteral("refreshInterval"));
  for (int seconds : kRefreshSeconds) {
    choice->addItem(seconds == 0 ? QStringLiteral("关") : QStringLiteral("%1 秒").arg(seconds),
                    seconds);
  }
  choice->setToolTip(QStringLiteral("定时重新查询已打开的数据；修改股票代码后停止，直到再次查询"));
  choice->setFixedSize(kChoiceWidth, kStripHeight - 2);
  auto* label = new QLabel(QStringLiteral("自动刷新："), window);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setBuddy(choice);
  strip->addSpacing(kMargin);
  strip->addWidget(label);
  strip->addWidget(choice);
  QObject::connect(choice, &QComboBox::currentIndexChanged, refresh, [refresh, choice](int index) {
    refresh->SetInterval(std::chrono::seconds(choice->itemData(index).toInt()));
  });
}

void AddExports(QtWindowOps& ops) {
  auto* code = qobject_cast<QLineEdit*>(ops.Widget(Control::编辑框2));
  const std::pair<Control, QString> lists[] = {
      {Control::超级列表框_大单, QStringLiteral("大单数据")},
      {Control::超级列表框_逐笔, QStringLiteral("实时逐笔数据")},
      {Control::超级列表框_逐笔1, QStringLiteral("分页逐笔数据")}};
  for (const auto& [list, title] : lists) {
    auto* view = qobject_cast<QTreeView*>(ops.Widget(list));
    AddExportAction(
        view,
        [code, title] {
          QByteArray typed = code->text().toUtf8();
          bool named =
              IsStockCode(std::string_view(typed.constData(), static_cast<size_t>(typed.size())));
          return title + (named ? QStringLiteral("_") + code->text() : QString()) +
                 QStringLiteral(".csv");
        },
        // Only a row-by-row fill leaves the list part-filled; a refresh keeps the whole old rows.
        [&ops, list]() -> std::optional<std::pair<int, int>> {
          auto fill = ops.Filling(list);
          if (!fill || fill->fill != ListFill::kRowByRow) return std::nullopt;
          return std::pair(fill->done, fill->total);
        });
  }
}

// The lists keep their columns in view and their reader's place across refills. The key columns
// leave out the running number and the change, which a refresh may give anew.
void AddListUpkeep(QtWindowOps& ops) {
  const std::pair<Control, std::vector<int>> lists[] = {
      {Control::超级列表框_大单, {1, 2, 3, 4}},
      {Control::超级列表框_逐笔, {1, 2, 4, 5, 6}},
      {Control::超级列表框_逐笔1, {1, 2, 4, 5, 6}}};
  for (const auto& [list, keys] : lists) {
    std::vector<int> widths;
    for (const ColumnSpec& column : SpecOf(list).columns) widths.push_back(column.width);
    new ListUpkeep(qobject_cast<QTreeView*>(ops.Widget(list)), std::move(widths), keys);
  }
}

// Screen readers name an edit box after the label that introduces it.
void LinkLabels(QtWindowOps& ops) {
  const std::pair<Control, Control> pairs[] = {{Control::透明标签4, Control::编辑框2},
                                               {Control::总页数1, Control::页码}};
  for (const auto& [label, box] : pairs) {
    qobject_cast<QLabel*>(ops.Widget(label))->setBuddy(ops.Widget(box));
  }
}

// Enter in the code box re-runs the book and every other view the user has opened, for the code
// now in the box; Esc stops the queries under way.
void AddCodeKeys(QWidget* window, QtWindowOps& ops, const Settings& settings,
                 LiveRefresh* refresh) {
  auto* code = qobject_cast<QLineEdit*>(ops.Widget(Control::编辑框2));
  QObject::connect(code, &QLineEdit::returnPressed, refresh, [&ops, settings, refresh] {
    std::vector<Control> views = refresh->Plan().Opened();
    if (std::find(views.begin(), views.end(), Control::按钮2) == views.end()) {
      views.insert(views.begin(), Control::按钮2);
    }
    for (Control button : views) {
      ops.Workers().RunAsEventOf(button, [&] { RerunView(ops, settings, button); });
    }
  });
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  QObject::connect(stop, &QShortcut::activated, window, [&ops] { ops.StopQueries(); });
}

}  // namespace

EverydayParts InstallEverydayUse(QWidget* window, QBoxLayout* strip, QtWindowOps& ops,
                                 const Settings& settings, WindowState& state) {
  auto* feed = new QueryFeed(window);
  auto* status = new StatusLine(window, settings.serviceUrl);
  auto* holder = new StatusHolder(window, status);
  holder->setMinimumWidth(0);
  holder->setFixedHeight(kStripHeight - 2);
  holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  strip->addWidget(holder, 1);
  auto* tags = new PaneTags(window, ops);
  feed->Listen([status](const QueryReport& report) { status->Show(report); });
  feed->Listen([tags](const QueryReport& report) { tags->Show(report); });
  auto* refresh = new LiveRefresh(window, ops, settings);
  AddRefreshChoice(window, strip, refresh);

  auto* suggestions = new CodeSuggestionsPopup(window, ops, state);
  AddExports(ops);
  AddListUpkeep(ops);
  LinkLabels(ops);
  InstallKeyboard(window, ops);
  AddCodeKeys(window, ops, settings, refresh);
  return EverydayParts{status, refresh, suggestions, feed};
}

}  // namespace tenlevel
